/*
 * FakeWorker and FakeServer replace the network for engine tests. The engine obtains workers
 * through makeWorker and calls Start; the test then steps the server, where answerAll gives each
 * waiting worker a status and headers, turn hands answered workers blocks of pattern data, and
 * breakOff ends a transfer. Workers report to the engine only through the THTTPClient signals
 * OnHeader, OnData and OnDone. The server's std::function hooks let a test fail, rewrite, slow
 * down or break requests between steps, and runJob repeats answering, turning and event processing
 * until the job stops.
 */
#include "fake_network.h"

#include <QCoreApplication>
#include <QTest>

#include "engine/download_job.h"
#include "support/pattern_bytes.h"

namespace vantrel::test {

// Every call is counted, even a refused one; otherwise the per-request state is reset, so a reused
// worker starts a fresh request at its current RegetPos.
bool FakeWorker::Start(bool) {
    ++starts;
    if (server_.refuseStart) return false;
    requestStarts << RegetPos();
    busy_ = true;
    complete_ = false;
    headerDone_ = false;
    statusCode_ = 0;
    setHeader({});
    lastError_ = kNoError;
    curPos_ = RegetPos();
    remaining_ = kUnknown;
    contentLength_ = 0;
    return true;
}

void FakeWorker::Stop(const QString&) {
    if (!busy_) return;
    busy_ = false;
    // Only a transfer whose answered bytes have all arrived counts as complete when stopped.
    if (remaining_ == 0) complete_ = true;
    emit OnDone(kDoneStopped);
}

void FakeWorker::answer(int status, const QByteArray& headers, qint64 firstByte, qint64 length) {
    statusCode_ = status;
    setHeader("HTTP/1.1 " + QByteArray::number(status) + " X\r\n" + headers + "\r\n");
    headerDone_ = true;
    curPos_ = firstByte;
    remaining_ = length;
    contentLength_ = length;
    // A handler of OnHeader may end the worker's life, so the QPointer is checked before its
    // fields are touched again.
    QPointer<FakeWorker> self(this);
    emit OnHeader();
    // Statuses of 300 and above, and empty bodies, finish at once, because no later data turn
    // would ever bring them to zero remaining; busy_ skips this when the handler already stopped
    // the worker.
    if (self && busy_ && (status >= 300 || length == 0)) {
        busy_ = false;
        complete_ = true;
        emit OnDone(kDoneFinal);
    }
    if (server_.afterEvent) server_.afterEvent();
}

void FakeWorker::deliver(qint64 bytes) {
    // Never sends past the answered length; with 100 bytes remaining and a 16384-byte turn, 100
    // bytes arrive and the transfer finishes.
    bytes = std::min(bytes, remaining_);
    if (bytes <= 0 || !busy_) return;
    // The bytes depend on the file offset and the server seed, so tests can compare the written
    // file with patternBytes(0, size).
    const QByteArray data = patternBytes(curPos_, bytes, server_.seed);
    curPos_ += bytes;
    remaining_ -= bytes;
    server_.served += bytes;
    QPointer<FakeWorker> self(this);
    emit OnData(data.constData(), bytes);
    if (self && busy_ && remaining_ == 0) {
        busy_ = false;
        complete_ = true;
        emit OnDone(kDoneFinal);
    }
    if (server_.afterEvent) server_.afterEvent();
}

void FakeWorker::breakOff(int reason, bool statusSeen) {
    if (!busy_) return;
    busy_ = false;
    // Without a status seen, the engine sees a failure that happened before any answer.
    if (!statusSeen) statusCode_ = 0;
    emit OnDone(reason);
    if (server_.afterEvent) server_.afterEvent();
}

std::unique_ptr<THTTPClient> FakeServer::makeWorker() {
    auto worker = std::make_unique<FakeWorker>(*this);
    workers << QPointer<FakeWorker>(worker.get());
    return worker;
}

void FakeServer::answerAll() {
    // The list is copied because handlers of these signals can make the engine create workers,
    // which appends to `workers` during the loop.
    const QList<QPointer<FakeWorker>> all = workers;
    for (const QPointer<FakeWorker>& worker : all) {
        if (!worker || !worker->Busy() || worker->answered()) continue;
        if (failure) {
            const int reason = failure(*worker);
            if (reason >= 0) {
                worker->breakOff(reason, false);
                continue;
            }
        }
        if (override) {
            const QByteArray reply = override(*worker);
            if (!reply.isEmpty()) {
                // The override reply begins with a three-digit status; what follows after one
                // separator character is taken as headers, and the answer carries no body, so it
                // completes at once.
                const int status = reply.left(3).toInt();
                worker->answer(status, reply.mid(4), 0, 0);
                continue;
            }
        }
        const qint64 first = worker->RegetPos();
        // A positive RegetTo is the inclusive last byte asked; otherwise the request runs to the
        // file's end.
        const qint64 asked = worker->RegetTo() > 0 ? worker->RegetTo() : size - 1;
        // A range answer needs ranges enabled, a request that asked for one and a start inside the
        // file; otherwise the whole file comes from 0. For example, size 1000, RegetPos 400, no
        // RegetTo and maxAnswerBytes 100 give last = min(999, 499) = 499 and "bytes 400-499/1000".
        if (ranges && (first > 0 || worker->RegetTo() > 0) && first < size) {
            qint64 last = std::min(asked, size - 1);
            if (maxAnswerBytes > 0) last = std::min(last, first + maxAnswerBytes - 1);
            worker->answer(206,
                           "Content-Range: bytes " + QByteArray::number(first) + "-" +
                               QByteArray::number(last) + "/" + QByteArray::number(size) +
                               "\r\nContent-Length: " + QByteArray::number(last - first + 1) +
                               "\r\n" + extraHeaders,
                           first, last - first + 1);
        } else {
            worker->answer(200,
                           "Content-Length: " + QByteArray::number(size) + "\r\n" + extraHeaders, 0,
                           size);
        }
    }
}

void FakeServer::turn(qint64 bytes) {
    const QList<QPointer<FakeWorker>> all = workers;
    for (const QPointer<FakeWorker>& worker : all) {
        // A connection held back (for the disk) reads nothing, as a socket would.
        if (!worker || !worker->Busy() || !worker->answered() || worker->Suspend()) continue;
        if (breaksBefore && breaksBefore(*worker)) {
            worker->breakOff(THTTPClient::kDoneClosed);
            continue;
        }
        const double share = speed ? speed(*worker) : 1.0;
        // Any positive share brings at least one byte per turn, so very slow connections still
        // move; a share of 0 keeps a connection silent.
        if (share > 0) worker->deliver(std::max<qint64>(1, static_cast<qint64>(bytes * share)));
    }
}

bool FakeServer::anyHeld() const {
    return std::any_of(workers.begin(), workers.end(), [](const QPointer<FakeWorker>& w) {
        return w && w->Busy() && w->Suspend();
    });
}

bool FakeServer::runJob(TDClass& job, qint64 bytesPerTurn, int maxTurns) {
    job.Start();
    for (int round = 0; round < maxTurns && job.Running(); ++round) {
        answerAll();
        turn(bytesPerTurn);
        if (afterTurn) afterTurn();
        QCoreApplication::processEvents();
    }
    // After the turns run out, the job gets up to ten seconds of event processing to stop; false
    // means it never did.
    return QTest::qWaitFor([&] { return !job.Running(); }, 10000);
}

}  // namespace vantrel::test
