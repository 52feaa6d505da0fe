/*
 * Collects the steps a FaultServer later runs on one connection, in order. Each public call
 * appends one or more Step values through add() and returns the same script, so calls chain, and
 * FaultServer reads the result through steps().
 */
#include "support/fault_script.h"

namespace vantrel::test {

FaultScript& FaultScript::add(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

FaultScript& FaultScript::expectRequest() {
    return add({Step::Kind::ExpectRequest, {}, 0});
}

FaultScript& FaultScript::expectLine() {
    return add({Step::Kind::ExpectLine, {}, 0});
}

FaultScript& FaultScript::expectBytes(int count) {
    return add({Step::Kind::ExpectBytes, {}, count});
}

FaultScript& FaultScript::send(const QByteArray& bytes) {
    return add({Step::Kind::Send, bytes, 0});
}

FaultScript& FaultScript::sendPieces(const QByteArrayList& pieces, int gapMs) {
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // The gap goes only between pieces, so three pieces give send, pause, send, pause, send,
        // with no wait before the first piece or after the last.
        if (i > 0) pause(gapMs);
        send(pieces.at(i));
    }
    return *this;
}

FaultScript& FaultScript::sendInPieces(const QByteArray& bytes, qsizetype pieceSize, int gapMs) {
    QByteArrayList pieces;
    // A piece size of zero or less sends the whole buffer as one piece. Ten bytes in pieces of 3
    // give pieces of 3, 3, 3 and 1; an empty buffer gives no piece and so no send step.
    const qsizetype step = pieceSize > 0 ? pieceSize : bytes.size();
    for (qsizetype at = 0; at < bytes.size(); at += step)
        pieces.append(bytes.mid(at, step));
    return sendPieces(pieces, gapMs);
}

FaultScript& FaultScript::pause(int ms) {
    return add({Step::Kind::Pause, {}, ms});
}

FaultScript& FaultScript::stall() {
    return add({Step::Kind::Stall, {}, 0});
}

FaultScript& FaultScript::close() {
    return add({Step::Kind::Close, {}, 0});
}

FaultScript& FaultScript::reset() {
    return add({Step::Kind::Reset, {}, 0});
}

}  // namespace vantrel::test
