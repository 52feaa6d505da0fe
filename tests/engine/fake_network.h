#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <functional>

#include "protocols/http_client.h"

namespace vantrel {
class TDClass;
}

namespace vantrel::test {

class FakeServer;

// A connection worker that talks to a FakeServer instead of the network: the test decides
// when it answers, how much data each turn brings, and when a transfer breaks.
class FakeWorker : public THTTPClient {
public:
    explicit FakeWorker(FakeServer& server) : server_(server) {}

    bool Start(bool resume = false) override;
    void Stop(const QString& reason) override;

    // What the server does with it.
    void answer(int status, const QByteArray& headers, qint64 firstByte, qint64 length);
    void deliver(qint64 bytes);
    void breakOff(int reason, bool statusSeen = true);

    bool answered() const { return headerDone_; }
    qint64 remaining() const { return remaining_; }
    int starts = 0;
    QList<qint64> requestStarts;  // RegetPos of every request

private:
    FakeServer& server_;
};

// Plays a server for FakeWorkers: a file of `size` bytes of pattern data, with or without
// ranges. Tests step it turn by turn and change its behaviour between turns.
class FakeServer {
public:
    explicit FakeServer(qint64 fileSize) : size(fileSize) {}

    std::unique_ptr<THTTPClient> makeWorker();

    // Starts `job` (whose connections this server makes) and turns until the job stops and
    // the writer has finished with it; false when it did not stop.
    bool runJob(TDClass& job, qint64 bytesPerTurn, int maxTurns = 100000);

    // Answers every connection that asked and was not answered yet.
    void answerAll();
    // Sends up to `bytes` to every answered connection that is not held back (`speed` may
    // weigh connections).
    void turn(qint64 bytes);

    QList<QPointer<FakeWorker>> workers;  // every worker made, in order
    // Whether a connection is held back for the disk now.
    bool anyHeld() const;
    qint64 size;
    bool ranges = true;
    bool refuseStart = false;  // a worker cannot even begin (no connection possible)
    qint64 maxAnswerBytes = 0;  // a range answer carries at most this much; 0: what was asked
    QByteArray extraHeaders;    // e.g. "MaxConnections: 3\r\n"
    quint32 seed = 1;
    // Decides, before an answer, whether a request fails instead (`reason`, or -1 to answer).
    std::function<int(FakeWorker&)> failure;
    // Weighs how much of a turn a connection gets (1.0 = all, 0 = nothing: it is silent).
    std::function<double(const FakeWorker&)> speed;
    // Decides, before a connection's turn, whether its transfer breaks off instead.
    std::function<bool(const FakeWorker&)> breaksBefore;
    // Answers the server gives a request instead of the file ("" = serve normally).
    std::function<QByteArray(const FakeWorker&)> override;
    // Runs after every answer, data block and break, while the test checks its invariants.
    std::function<void()> afterEvent;
    // Runs after every turn of runJob (a test's clock moves on there).
    std::function<void()> afterTurn;
    qint64 served = 0;
};

}  // namespace vantrel::test
