#pragma once

namespace vantrel {

// The value of a hexadecimal digit, or -1 for any other character.
constexpr int hexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// A C0 or C1 control character, or DEL: nothing a name, an address or a log line shows.
constexpr bool isControlCharacter(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// Blank as the older versions trimmed their values: every character up to the space, controls
// included.
constexpr bool isLegacyBlank(char16_t c) {
    return c <= u' ';
}

}  // namespace vantrel
