#include "engine/vt_client.h"

namespace vantrel {

TVTClient::TVTClient(std::unique_ptr<THTTPClient> worker, QString name)
    : worker_(std::move(worker)), name_(std::move(name)) {}

qint64 TVTClient::sectionEnd(qint64 fileLength) const {
    const qint64 end = RegetTo();
    if (end > 0) return end;
    return fileLength > 0 ? fileLength - 1 : -1;
}

qint64 TVTClient::remaining(qint64 fileLength) const {
    const qint64 end = sectionEnd(fileLength);
    return end < 0 ? -1 : std::max<qint64>(0, end - NextPos + 1);
}

bool TVTClient::sectionDone(qint64 fileLength) const {
    const qint64 end = sectionEnd(fileLength);
    return end >= 0 && NextPos > end;
}

QByteArray TVTClient::takeBuffer() {
    QByteArray piece = std::move(buffer_);
    buffer_ = QByteArray();
    buffer_.reserve(capacity_);
    return piece;
}

}  // namespace vantrel
