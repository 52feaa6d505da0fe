#include "common/text_decoding.h"

#include <QStringDecoder>

namespace vantrel {

QString decodeUtf8OrLatin1(QByteArrayView bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

}  // namespace vantrel
