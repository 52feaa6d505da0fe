#include "capture/html_text.h"

#include <array>
#include <optional>

namespace vantrel {

namespace {

enum class TagKind { kBlank, kInline, kScript };

// The tags that join the text around them, by the start of their text (up to 8 characters,
// lower case, "/" left off, the closing ">" included when it falls within them).
constexpr std::array<std::pair<std::u16string_view, TagKind>, 20> kInlineTags{{
    {u"b>", TagKind::kInline},      {u"big>", TagKind::kInline},    {u"cite>", TagKind::kInline},
    {u"dfn>", TagKind::kInline},    {u"em>", TagKind::kInline},     {u"i>", TagKind::kInline},
    {u"img ", TagKind::kInline},    {u"kbd>", TagKind::kInline},    {u"s>", TagKind::kInline},
    {u"samp>", TagKind::kInline},   {u"script", TagKind::kScript},  {u"small>", TagKind::kInline},
    {u"strike>", TagKind::kInline}, {u"strong>", TagKind::kInline}, {u"sub>", TagKind::kInline},
    {u"sup>", TagKind::kInline},    {u"tt>", TagKind::kInline},     {u"u>", TagKind::kInline},
    {u"var>", TagKind::kInline},    {u"wbr>", TagKind::kInline},
}};

constexpr qsizetype kTagNameLength = 8;
// A reference longer than this is no reference: the "&" is text (and the scan stays short).
constexpr qsizetype kMaxReferenceLength = 32;

TagKind kindOfTag(std::u16string_view name) {
    for (const auto& [prefix, kind] : kInlineTags) {
        if (prefix.front() > name.front()) break;
        if (name.starts_with(prefix)) return kind;
    }
    return TagKind::kBlank;
}

int hexValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isAsciiAlnum(QChar c) {
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// The character of a reference "&#..." of a link text (the text between "&" and its end),
// or nothing when the reference reads as a blank.
std::optional<QChar> textReference(QStringView body) {
    if (!body.startsWith(u'#')) return std::nullopt;
    body = body.sliced(1);
    if (body.startsWith(u'x') || body.startsWith(u'X')) {
        if (body.size() != 3) return std::nullopt;
        const int high = hexValue(body[1]), low = hexValue(body[2]);
        if (high < 0 || low < 0 || high * 16 + low == 0) return std::nullopt;
        return QChar(high * 16 + low);
    }
    if (body.isEmpty() || body.size() > 3) return std::nullopt;
    int value = 0;
    for (QChar c : body) {
        if (!isAsciiDigit(c)) return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    if (value < 1 || value > 255) return std::nullopt;
    return QChar(value);
}

struct NamedReference {
    std::u16string_view name;
    char16_t character;
    bool legacy;  // also known without its ";"
};

constexpr std::array<NamedReference, 6> kNamedReferences{{
    {u"amp", u'&', true},
    {u"lt", u'<', true},
    {u"gt", u'>', true},
    {u"quot", u'"', true},
    {u"nbsp", u'\u00A0', true},
    {u"apos", u'\'', false},
}};

void appendCodePoint(QString& out, char32_t code) {
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    out += QString::fromUcs4(&code, 1);
}

// A numeric reference at `text` (after "&#"): its length, 0 when there is none.
qsizetype numericReference(QStringView text, QString& out) {
    const bool hex = !text.isEmpty() && (text[0] == u'x' || text[0] == u'X');
    qsizetype i = hex ? 1 : 0;
    char32_t code = 0;
    const qsizetype digitsStart = i;
    for (; i < text.size(); ++i) {
        const int digit =
            hex ? hexValue(text[i]) : (isAsciiDigit(text[i]) ? text[i].unicode() - u'0' : -1);
        if (digit < 0) break;
        if (code <= 0x10FFFF) code = code * (hex ? 16 : 10) + char32_t(digit);
    }
    if (i == digitsStart) return 0;
    appendCodePoint(out, code);
    if (i < text.size() && text[i] == u';') ++i;
    return i;
}

}  // namespace

QString htmlToText(QStringView html) {
    QString out;
    out.reserve(html.size());
    int depth = 0;
    bool inScript = false;
    char16_t tagName[kTagNameLength];
    qsizetype tagNameLength = 0;

    const auto appendBlank = [&out] {
        if (!out.isEmpty() && out.back() != u' ') out += u' ';
    };
    // A character of the text, written or referenced.
    const auto append = [&out, &appendBlank](QChar c) {
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            if (!out.isEmpty() && out.back() != u' ' && out.back() != u'-') out += u' ';
        } else if (c == u' ' || c == QChar(0)) {
            appendBlank();
        } else {
            out += c;
        }
    };

    for (qsizetype i = 0; i < html.size(); ++i) {
        const QChar c = html[i];
        if (depth > 0) {
            if (c == u'<') {
                ++depth;
            } else if (c == u'>' && --depth == 0) {
                if (tagNameLength < kTagNameLength) tagName[tagNameLength++] = u'>';
                const TagKind kind = kindOfTag(std::u16string_view(tagName, size_t(tagNameLength)));
                if (kind == TagKind::kScript) {
                    inScript = !inScript;
                } else if (kind == TagKind::kBlank && !inScript) {
                    appendBlank();
                }
            } else if (tagNameLength < kTagNameLength &&
                       !(tagNameLength == 0 && c == u'/' && i > 0 && html[i - 1] == u'<')) {
                tagName[tagNameLength++] = c.toLower().unicode();
            }
            continue;
        }
        if (c == u'<') {
            depth = 1;
            tagNameLength = 0;
            continue;
        }
        if (inScript) continue;
        if (c == u'&') {
            qsizetype end = i + 1;
            while (end < html.size() && end - i <= kMaxReferenceLength && html[end] != u';' &&
                   html[end] != u' ')
                ++end;
            if (end < html.size() && end - i <= kMaxReferenceLength) {
                if (const auto character = textReference(html.sliced(i + 1, end - i - 1))) {
                    append(*character);
                } else {
                    appendBlank();
                }
                i = html[end] == u';' ? end : end - 1;
                continue;
            }
        }
        append(c);
    }
    return out;
}

QString decodeAttributeReferences(QStringView value) {
    if (!value.contains(u'&')) return value.toString();
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'&') {
            out += value[i];
            continue;
        }
        const QStringView rest = value.sliced(i + 1);
        if (rest.startsWith(u'#')) {
            if (const qsizetype length = numericReference(rest.sliced(1), out)) {
                i += length + 1;
                continue;
            }
        } else {
            bool decoded = false;
            for (const NamedReference& named : kNamedReferences) {
                if (!rest.startsWith(QStringView(named.name))) continue;
                const qsizetype after = qsizetype(named.name.size());
                const bool closed = after < rest.size() && rest[after] == u';';
                // Without ";" a browser decodes only the old names, and not when the name
                // runs on into a longer word or an "=" ("&ampx", "&amp=").
                const bool runsOn =
                    after < rest.size() && (isAsciiAlnum(rest[after]) || rest[after] == u'=');
                if (!closed && (!named.legacy || runsOn)) continue;
                out += QChar(named.character);
                i += after + (closed ? 1 : 0);
                decoded = true;
                break;
            }
            if (decoded) continue;
        }
        out += u'&';
    }
    return out;
}

}  // namespace vantrel
