#pragma once

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "archive/archive_entry.h"

namespace vantrel {

class TDClass;
class THTTPClient;

// The preview's one connection ("TEST0"): it fetches one byte range of the job's file at a
// time with the job's address, login, cookie, referer and headers, follows redirects, retries
// a broken transfer as the job's connections do, and learns the file's size from the answers.
class ArchiveRangeFetch : public QObject {
    Q_OBJECT

public:
    using WorkerFactory = std::function<std::unique_ptr<THTTPClient>()>;
    static constexpr const char* kName = "TEST0";

    ArchiveRangeFetch(TDClass& job, WorkerFactory factory, QObject* parent = nullptr);
    ~ArchiveRangeFetch() override;

    // Asks for the bytes of `range` (cut at the end of the file when its size is known).
    // arrived() follows with what came, or failed().
    void fetch(ByteRange range);
    // Asks for everything from `position` on and ends the transfer at its header: only the
    // size is wanted. sized() or failed() follows.
    void learnSize(qint64 position);
    // Reads from `position` to the end of `range`, handing each block over as it arrives
    // (received()); the caller may stop() at any time. arrived() ends it.
    void stream(ByteRange range);
    void stop();

    // The remote file's size; -1 until an answer told it.
    qint64 remoteSize() const { return remoteSize_; }
    void setRemoteSize(qint64 size) { remoteSize_ = size; }
    int requests() const { return requests_; }

signals:
    void arrived(const QByteArray& bytes, qint64 position);
    void received(const char* data, qint64 length, qint64 position);
    void sized(qint64 size);
    // `notFound` for a 404: the job says "(file not found)" rather than a general failure.
    void failed(const QString& text, bool notFound);
    void log(const QString& text, int kind);

private:
    enum class Mode { kBytes, kSize, kStream };

    void start(Mode mode, ByteRange range);
    void begin();
    void onHeader();
    void onData(const char* data, qint64 length);
    void onDone(int code);
    // Tries the request again after the pause between reconnections, while attempts last.
    bool retry();
    void dropWorker();

    TDClass& job_;
    WorkerFactory factory_;
    std::unique_ptr<THTTPClient> worker_;
    QTimer pause_;
    Mode mode_ = Mode::kBytes;
    ByteRange range_;
    QByteArray buffer_;
    qint64 remoteSize_ = -1;
    int requests_ = 0;
    int attempts_ = 0;
    int redirects_ = 0;
    QString redirectedTo_;  // where the job's address led; kept for the next requests
    bool failedAnswer_ = false;
};

}  // namespace vantrel
