#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <vector>

namespace vantrel::test {

// What a FaultServer does on one connection: steps run in order, each starting when the one
// before has finished (a send has finished when every byte was handed to the kernel).
// See fault_server.h for how to write a case.
class FaultScript {
public:
    struct Step {
        enum class Kind { ExpectRequest, ExpectLine, ExpectBytes, Send, Pause, Stall, Close, Reset };
        Kind kind;
        QByteArray bytes;  // Send
        int ms = 0;        // Pause; ExpectBytes: the count
    };

    // Waits for a request: the bytes through the blank line, then Content-Length more when the
    // request declares it. The server records them (FaultServer::requests()).
    FaultScript& expectRequest();
    // Waits for one line (through its "\n"), as an FTP client sends its commands; recorded
    // like a request.
    FaultScript& expectLine();
    // Waits for `count` bytes (a binary handshake); recorded like a request.
    FaultScript& expectBytes(int count);
    FaultScript& send(const QByteArray& bytes);
    // Sends each piece on its own with `gapMs` between them, so that a client reading in the
    // same event loop sees every piece in a separate read.
    FaultScript& sendPieces(const QByteArrayList& pieces, int gapMs = kPieceGapMs);
    FaultScript& sendInPieces(const QByteArray& bytes, qsizetype pieceSize,
                              int gapMs = kPieceGapMs);
    FaultScript& pause(int ms);
    // Sends nothing more and keeps the connection open until the client closes it or the
    // server goes away. Steps after it never run; a script that simply ends does the same.
    FaultScript& stall();
    // Orderly close (FIN) once everything sent has left.
    FaultScript& close();
    // Abortive close (RST) once everything sent has left: SO_LINGER 0, then close.
    FaultScript& reset();

    const std::vector<Step>& steps() const { return steps_; }

    static constexpr int kPieceGapMs = 10;

private:
    FaultScript& add(Step step);

    std::vector<Step> steps_;
};

}  // namespace vantrel::test
