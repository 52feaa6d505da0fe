#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vantrel {

// Moves received data from the event-loop thread to the disk. One writer thread takes the
// work of every job in the order it was queued, so an index saved after some data is written
// only once that data is written — and, for a power cut, only once it has reached the disk
// (fdatasync), so an index never claims bytes the file does not hold.
//
// Each job talks to the writer through its own channel: it queues data pieces, index saves
// and finally a close, and learns through the channel's callbacks (called in the event-loop
// thread) when pieces are written, when writing failed, and when everything is done.
class DiskWriter : public QObject {
    Q_OBJECT

public:
    // Callbacks of a channel, run in the event-loop thread.
    struct Listener {
        std::function<void(qint64 bytes)> written;
        std::function<void(int error, const QString& text)> failed;
        std::function<void()> closed;
    };

    class Channel;

    explicit DiskWriter(QObject* parent = nullptr);
    ~DiskWriter() override;

    // The writer of the program.
    static DiskWriter& shared();

    // Opens (creating when missing) the work file at `path`. Everything queued on the channel
    // happens in order; a failure skips the rest until close().
    std::shared_ptr<Channel> open(const QString& path, Listener listener);

    // Makes room for `dataEnd` bytes of data plus the index area: allocated at once with
    // fallocate (a sparse size where the file system cannot), never by writing data bytes.
    // With `knownSize` false the data area grows as data arrives.
    void reserve(const std::shared_ptr<Channel>& channel, qint64 dataEnd, bool knownSize);
    void write(const std::shared_ptr<Channel>& channel, qint64 position, QByteArray data);
    // Makes what was queued before durable, then writes `indexText` behind the data.
    void checkpoint(const std::shared_ptr<Channel>& channel, QByteArray indexText);
    // Closes the file once everything before is done; `closed` follows.
    void close(const std::shared_ptr<Channel>& channel);

    // With writing off, pieces are counted as written without touching the disk.
    void setWritingEnabled(bool on) { writingEnabled_ = on; }

private:
    struct Op;

    void enqueue(Op op);
    void run();
    void perform(Op& op);
    void notify(const std::shared_ptr<Channel>& channel, std::function<void(Listener&)> call);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Op> queue_;
    bool stopping_ = false;
    std::atomic<bool> writingEnabled_{true};
    std::thread thread_;
};

// One job's line to the writer. The counters may be read from the event-loop thread at any
// time; everything else belongs to the writer thread.
class DiskWriter::Channel {
public:
    // Bytes queued and not yet written: the job holds its connections back when it grows.
    qint64 backlog() const { return backlog_.load(); }
    bool failed() const { return failed_.load(); }
    const QString& path() const { return path_; }
    // The data end the writer has made room for (changes as an unknown size grows).
    qint64 dataEnd() const { return dataEnd_.load(); }
    // Stops the callbacks; queued work still runs.
    void detach();

private:
    friend class DiskWriter;

    bool prepareFor(qint64 end, int* error);
    bool writeIndexArea(int* error);

    QString path_;
    Listener listener_;  // event-loop thread only
    std::atomic<qint64> backlog_{0};
    std::atomic<bool> failed_{false};
    std::atomic<qint64> dataEnd_{0};
    // Writer thread only.
    int fd_ = -1;
    bool knownSize_ = true;
    qint64 indexAreaSize_ = 0;
    qint64 growthStep_ = 320 * 1024;
    QByteArray indexText_;
};

}  // namespace vantrel
