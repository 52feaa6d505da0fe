/*
 * Converts between bytes and letter text, two letters per byte with the low four bits first. For
 * example, byte 0x3C becomes "MD". Decoding reverses this pair by pair.
 */
#include "common/letter_pair_codec.h"

namespace vantrel {

QString encodeLetterPairs(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += QLatin1Char(static_cast<char>('A' + (b & 0x0f)));
        text += QLatin1Char(static_cast<char>('A' + (b >> 4)));
    }
    return text;
}

QByteArray decodeLetterPairs(QStringView text) {
    QByteArray bytes;
    bytes.reserve(text.size() / 2);
    // The i + 1 bound drops a trailing odd letter. Because the loop stops at the first bad pair,
    // the result is always the bytes that came before it.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int low = text.at(i).unicode() - 'A';
        const int high = text.at(i + 1).unicode() - 'A';
        if (low < 0 || low > 15 || high < 0 || high > 15) break;
        bytes += static_cast<char>(low | (high << 4));
    }
    return bytes;
}

}  // namespace vantrel
