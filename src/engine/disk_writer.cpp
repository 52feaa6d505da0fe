#include "engine/disk_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "engine/work_file_layout.h"

namespace vantrel {

struct DiskWriter::Op {
    enum class Kind { kOpen, kReserve, kWrite, kCheckpoint, kClose };
    Kind kind;
    std::shared_ptr<Channel> channel;
    qint64 position = 0;  // kWrite: file position; kReserve: data end
    bool knownSize = true;
    QByteArray data;  // kWrite: the bytes; kCheckpoint: the index text
};

namespace {

QString errorText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

bool writeFully(int fd, const char* data, qint64 length, qint64 position, int* error) {
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, data, static_cast<size_t>(length), position);
        if (n < 0) {
            if (errno == EINTR) continue;
            *error = errno;
            return false;
        }
        data += n;
        length -= n;
        position += n;
    }
    return true;
}

// Allocates [0, size) for real, or as a sparse size where the file system has no fallocate.
bool allocate(int fd, qint64 size, int* error) {
    if (::fallocate(fd, 0, 0, size) == 0) return true;
    if (errno != EOPNOTSUPP && errno != ENOSYS) {
        *error = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size >= size) return true;
    if (::ftruncate(fd, size) == 0) return true;
    *error = errno;
    return false;
}

}  // namespace

DiskWriter::DiskWriter(QObject* parent) : QObject(parent), thread_([this] { run(); }) {}

DiskWriter::~DiskWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

DiskWriter& DiskWriter::shared() {
    static DiskWriter writer;
    return writer;
}

void DiskWriter::Channel::detach() { listener_ = {}; }

std::shared_ptr<DiskWriter::Channel> DiskWriter::open(const QString& path, Listener listener) {
    auto channel = std::make_shared<Channel>();
    channel->path_ = path;
    channel->listener_ = std::move(listener);
    enqueue({Op::Kind::kOpen, channel});
    return channel;
}

void DiskWriter::reserve(const std::shared_ptr<Channel>& channel, qint64 dataEnd, bool knownSize) {
    enqueue({Op::Kind::kReserve, channel, dataEnd, knownSize});
}

void DiskWriter::write(const std::shared_ptr<Channel>& channel, qint64 position, QByteArray data) {
    channel->backlog_ += data.size();
    enqueue({Op::Kind::kWrite, channel, position, true, std::move(data)});
}

void DiskWriter::checkpoint(const std::shared_ptr<Channel>& channel, QByteArray indexText) {
    enqueue({Op::Kind::kCheckpoint, channel, 0, true, std::move(indexText)});
}

void DiskWriter::close(const std::shared_ptr<Channel>& channel) {
    enqueue({Op::Kind::kClose, channel});
}

void DiskWriter::enqueue(Op op) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(op));
    }
    wake_.notify_one();
}

void DiskWriter::run() {
    while (true) {
        Op op;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, and nothing is left to do
            op = std::move(queue_.front());
            queue_.pop_front();
        }
        perform(op);
    }
}

void DiskWriter::notify(const std::shared_ptr<Channel>& channel,
                        std::function<void(Listener&)> call) {
    QMetaObject::invokeMethod(
        this, [channel, call = std::move(call)] { call(channel->listener_); },
        Qt::QueuedConnection);
}

void DiskWriter::perform(Op& op) {
    Channel& channel = *op.channel;
    int error = 0;
    bool ok = true;
    switch (op.kind) {
        case Op::Kind::kOpen:
            channel.fd_ = ::open(QFile::encodeName(channel.path_).constData(),
                                 O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            ok = channel.fd_ >= 0;
            if (!ok) error = errno;
            break;
        case Op::Kind::kReserve:
            if (channel.failed_) break;
            channel.knownSize_ = op.knownSize;
            if (op.knownSize) {
                channel.dataEnd_ = op.position;
                channel.indexAreaSize_ = std::max<qint64>(channel.indexAreaSize_,
                                                          WorkFileLayout::kAreaStep);
                ok = !writingEnabled_ ||
                     allocate(channel.fd_, op.position + channel.indexAreaSize_, &error);
            } else {
                ok = !writingEnabled_ || channel.prepareFor(op.position, &error);
            }
            break;
        case Op::Kind::kWrite: {
            const qint64 length = op.data.size();
            if (!channel.failed_ && writingEnabled_) {
                const qint64 end = op.position + length;
                if (end > channel.dataEnd_ && channel.knownSize_) {
                    // Data past the end would land in the index area.
                    ok = false;
                    error = EINVAL;
                } else {
                    ok = (end <= channel.dataEnd_ || channel.prepareFor(end, &error)) &&
                         writeFully(channel.fd_, op.data.constData(), length, op.position, &error);
                }
            }
            op.data = QByteArray();  // release the buffer before the event loop hears of it
            channel.backlog_ -= length;
            if (ok && !channel.failed_)
                notify(op.channel, [length](Listener& l) {
                    if (l.written) l.written(length);
                });
            break;
        }
        case Op::Kind::kCheckpoint:
            if (channel.failed_ || !writingEnabled_) break;
            // The data first: the index below claims it.
            if (::fdatasync(channel.fd_) != 0) {
                ok = false;
                error = errno;
                break;
            }
            channel.indexText_ = std::move(op.data);
            ok = channel.writeIndexArea(&error);
            break;
        case Op::Kind::kClose:
            if (channel.fd_ >= 0) ::close(channel.fd_);
            channel.fd_ = -1;
            notify(op.channel, [](Listener& l) {
                if (l.closed) l.closed();
            });
            return;
    }
    if (!ok && !channel.failed_) {
        channel.failed_ = true;
        const QString text = errorText(error);
        notify(op.channel, [error, text](Listener& l) {
            if (l.failed) l.failed(error, text);
        });
    }
}

bool DiskWriter::Channel::prepareFor(qint64 end, int* error) {
    // An unknown size grows in steps that widen with the data, and the index moves behind.
    qint64 dataEnd = dataEnd_;
    if (end > dataEnd) dataEnd += (end / growthStep_ + 1) * growthStep_;
    indexAreaSize_ = std::max<qint64>(indexAreaSize_, WorkFileLayout::kAreaStep);
    if (::ftruncate(fd_, dataEnd + indexAreaSize_) != 0) {
        *error = errno;
        return false;
    }
    dataEnd_ = dataEnd;
    return indexText_.isEmpty() || writeIndexArea(error);
}

bool DiskWriter::Channel::writeIndexArea(int* error) {
    // The area only grows: the trailer must stay in the file's last 16 bytes.
    const qint64 needed = WorkFileLayout::indexAreaSizeFor(indexText_.size());
    if (needed > indexAreaSize_) {
        if (!allocate(fd_, dataEnd_ + needed, error)) return false;
        indexAreaSize_ = needed;
    }
    const QByteArray area = WorkFileLayout::encodeIndexArea(indexText_, dataEnd_, indexAreaSize_);
    return writeFully(fd_, area.constData(), area.size(), dataEnd_, error);
}

}  // namespace vantrel
