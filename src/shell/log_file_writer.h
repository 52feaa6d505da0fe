#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vantrel {

// Appends event log lines to the log files beside the downloads (WriteLogToDisk) on a thread
// of its own: a slow disk or a full one never holds up the event loop, and a line that cannot
// be written costs the download nothing.
class LogFileWriter : public QObject {
    Q_OBJECT

public:
    explicit LogFileWriter(QObject* parent = nullptr);
    // Writes what is queued, then ends the thread.
    ~LogFileWriter() override;

    // Queues `bytes` for the end of the file at `path` (created when missing). `owner`
    // comes back with a failure.
    void append(const QString& path, QByteArray bytes, int owner);
    // Waits until everything queued so far is written.
    void flush();

signals:
    // A write failed (reported in the event loop's thread).
    void failed(int owner, const QString& path, const QString& error);

private:
    struct Entry {
        QString path;
        QByteArray bytes;
        int owner = 0;
    };
    void run();
    // Writes consecutive entries of one file with one open; the number of entries written.
    size_t writeRun(const std::deque<Entry>& batch, size_t first);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Entry> queue_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace vantrel
