/*
 * Encodes and decodes the hand-off messages: a request is a 12-byte header (magic, kind, text
 * length) followed by UTF-8 text, and an answer is a bare little-endian int32. parseRequest works
 * on a growing receive buffer and tells whether it holds a whole request, needs more bytes, or can
 * never become valid.
 */
#include "platform/instance_protocol.h"

#include <QtEndian>

namespace vantrel::InstanceProtocol {

namespace {

constexpr char kMagic[4] = {'V', 'T', 'H', '1'};

}  // namespace

QString socketName() {
    return QStringLiteral("instance.sock");
}
QString lockName() {
    return QStringLiteral("instance.lock");
}

QByteArray encodeRequest(const Request& request) {
    const QByteArray text = request.text.toUtf8();
    QByteArray out(kHeaderSize, Qt::Uninitialized);
    std::copy(std::begin(kMagic), std::end(kMagic), out.begin());
    qToLittleEndian<qint32>(request.kind, out.data() + 4);
    // The length counts UTF-8 bytes, not characters: "é" gives 2.
    qToLittleEndian<quint32>(static_cast<quint32>(text.size()), out.data() + 8);
    return out + text;
}

QByteArray encodeAnswer(int result) {
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian<qint32>(result, out.data());
    return out;
}

ParseResult parseRequest(const QByteArray& buffer) {
    ParseResult result;
    if (buffer.size() < kHeaderSize) {
        // A wrong magic is known before the header is complete.
        const qsizetype known = std::min<qsizetype>(buffer.size(), 4);
        // Comparing only the bytes received so far rejects a wrong stream from its first byte; an
        // empty buffer stays incomplete.
        if (!std::equal(buffer.begin(), buffer.begin() + known, std::begin(kMagic)))
            result.state = ParseState::kInvalid;
        return result;
    }
    if (!std::equal(std::begin(kMagic), std::end(kMagic), buffer.begin())) {
        result.state = ParseState::kInvalid;
        return result;
    }
    const auto length = qFromLittleEndian<quint32>(buffer.constData() + 8);
    // The limit is checked before waiting for the text, so a huge announced length is refused
    // without buffering it.
    if (length > kMaxTextBytes) {
        result.state = ParseState::kInvalid;
        return result;
    }
    // Bytes after the text are ignored.
    if (buffer.size() < kHeaderSize + static_cast<qsizetype>(length)) return result;
    result.state = ParseState::kComplete;
    result.request.kind = qFromLittleEndian<qint32>(buffer.constData() + 4);
    result.request.text = QString::fromUtf8(buffer.mid(kHeaderSize, length));
    return result;
}

std::optional<int> parseAnswer(const QByteArray& buffer) {
    // Bytes past the first four are ignored.
    if (buffer.size() < 4) return std::nullopt;
    return qFromLittleEndian<qint32>(buffer.constData());
}

}  // namespace vantrel::InstanceProtocol
