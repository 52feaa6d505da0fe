/*
 * Writes log lines to files on a worker thread started by the first append. append queues entries
 * under the mutex and wakes the thread. run takes the whole queue in one swap and writes it with
 * the mutex released, grouping consecutive entries of one file into a single open. flush waits on
 * idle_ for an empty queue and an idle worker. A failed write becomes a failed signal, queued to
 * this object's thread. The destructor sets stopping_, and the worker drains the queue before it
 * exits.
 */
#include "shell/log_file_writer.h"

#include <fcntl.h>

#include "platform/regular_file.h"
#include "platform/system_io.h"

namespace vantrel {

LogFileWriter::LogFileWriter(QObject* parent) : QObject(parent) {}

LogFileWriter::~LogFileWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void LogFileWriter::append(const QString& path, QByteArray bytes, int owner) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back({path, std::move(bytes), owner});
        // The thread starts on the first append only, so a writer that never writes starts no
        // thread.
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
}

void LogFileWriter::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void LogFileWriter::run() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // The wait also returns for new entries, so after stopping_ is set the loop keeps writing
        // until the queue is empty.
        if (queue_.empty()) return;  // stopping, and everything is written
        std::deque<Entry> batch;
        batch.swap(queue_);
        // busy_ covers the unlocked write, so flush cannot return while a swapped-out batch is
        // still being written.
        busy_ = true;
        lock.unlock();
        for (size_t i = 0; i < batch.size();)
            i += writeRun(batch, i);
        lock.lock();
        busy_ = false;
        idle_.notify_all();
    }
}

size_t LogFileWriter::writeRun(const std::deque<Entry>& batch, size_t first) {
    const Entry& head = batch[first];
    QByteArray bytes;
    size_t n = 0;
    // Entries of one file are joined while the path repeats: paths A, A, B give one write of two
    // entries, then one of one.
    for (size_t i = first; i < batch.size() && batch[i].path == head.path; ++i, ++n)
        bytes += batch[i].bytes;
    const RegularFile opened =
        openRegularFile(head.path, O_WRONLY | O_APPEND, Creation::kCreateWhenMissing, 0644);
    const UniqueFd fd(opened.fd);
    if (!fd.valid() || !writeAll(fd.get(), bytes.constData(), bytes.size())) {
        const QString error = fd.valid() ? systemErrorText(errno) : opened.reason;
        // The signal is queued because this runs on the worker thread. n is returned either way,
        // so a failing file never stalls the entries after it.
        QMetaObject::invokeMethod(
            this,
            [this, owner = head.owner, path = head.path, error] {
                emit failed(owner, path, error);
            },
            Qt::QueuedConnection);
    }
    return n;
}

}  // namespace vantrel
