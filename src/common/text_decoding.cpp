#include "common/text_decoding.h"

#include <QStringDecoder>
#include <algorithm>

namespace vantrel {

QString decodeUtf8OrLatin1(QByteArrayView bytes) {
    // Most texts are plain ASCII, the same in both readings: no decoder needed.
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

}  // namespace vantrel
