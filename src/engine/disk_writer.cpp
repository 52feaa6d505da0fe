#include "engine/disk_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <zlib.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

#include "engine/index_sections.h"
#include "engine/work_file_layout.h"
#include "platform/regular_file.h"
#include "platform/system_io.h"

namespace vantrel {

struct DiskWriter::Op {
    enum class Kind { kOpen, kReserve, kWrite, kIndex, kClose };
    Kind kind;
    std::shared_ptr<Channel> channel;
    qint64 position = 0;  // kWrite: file position; kReserve: data end
    bool knownSize = true;
    bool remove = false;  // kClose: the file goes too
    Piece piece;
    TMapClass received;
    IndexRequest index;
};

struct DiskWriter::SyncRequest {
    std::shared_ptr<Channel> channel;
    int fd = -1;        // a duplicate of the file's descriptor: the file may close meanwhile
    TMapClass written;  // what the sync makes durable
};

namespace {

// A file is made durable at most this often in the background.
constexpr auto kSyncInterval = std::chrono::seconds(1);
// A file of unknown size grows by whole steps of this.
constexpr qint64 kGrowthStep = 320 * 1024;
// The disk is reserved this far ahead of where data is written, per section.
constexpr qint64 kReserveStep = 16 * 1024 * 1024;

bool writeFully(int fd, const char* data, qint64 length, qint64 position, int* error) {
    if (writeAllAt(fd, data, length, position)) return true;
    *error = errno;
    return false;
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

// Whether the disk can take the rest of a file of `size` bytes: what it has allocated already
// counts. A server's claim of a size no disk here can hold is refused before anything is
// written, with the numbers.
bool roomFor(int fd, qint64 size, int* error, QString* reason) {
    struct stat st {};
    struct statvfs disk {};
    if (::fstat(fd, &st) != 0 || ::fstatvfs(fd, &disk) != 0) return true;  // nothing to tell
    const qint64 needed = size - qint64(st.st_blocks) * 512;
    const auto free = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    if (needed <= free) return true;
    *error = ENOSPC;
    *reason = systemErrorText(ENOSPC) +
              QStringLiteral(": the file needs %1 bytes more, the disk has %2 free")
                  .arg(needed)
                  .arg(free);
    return false;
}

}  // namespace

DiskWriter::DiskWriter(QObject* parent)
    : QObject(parent), thread_([this] { run(); }), syncThread_([this] { runSyncs(); }) {}

DiskWriter::~DiskWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    {
        std::lock_guard lock(syncMutex_);
        syncStopping_ = true;
    }
    syncWake_.notify_all();
    syncThread_.join();
}

DiskWriter& DiskWriter::shared() {
    static DiskWriter writer;
    return writer;
}

QString DiskWriter::bootId() {
    static const QString id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().trimmed())
                                              : QString();
    }();
    return id;
}

void DiskWriter::Channel::detach() {
    listener_ = {};
}

std::shared_ptr<DiskWriter::Channel> DiskWriter::open(const QString& path, Listener listener) {
    auto channel = std::make_shared<Channel>();
    channel->path_ = path;
    channel->listener_ = std::move(listener);
    enqueue({Op::Kind::kOpen, channel});
    return channel;
}

void DiskWriter::reserve(const std::shared_ptr<Channel>& channel, qint64 dataEnd, bool knownSize,
                         const TMapClass& received) {
    Op op{Op::Kind::kReserve, channel, dataEnd, knownSize};
    op.received = received;
    enqueue(std::move(op));
}

void DiskWriter::write(const std::shared_ptr<Channel>& channel, qint64 position, Piece piece) {
    channel->backlog_ += piece.size();
    Op op{Op::Kind::kWrite, channel, position};
    op.piece = std::move(piece);
    enqueue(std::move(op));
}

void DiskWriter::saveIndex(const std::shared_ptr<Channel>& channel, IndexRequest request) {
    Op op{Op::Kind::kIndex, channel};
    op.index = std::move(request);
    enqueue(std::move(op));
}

void DiskWriter::close(const std::shared_ptr<Channel>& channel, bool remove) {
    Op op{Op::Kind::kClose, channel};
    op.remove = remove;
    enqueue(std::move(op));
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

void DiskWriter::runSyncs() {
    while (true) {
        SyncRequest request;
        {
            std::unique_lock lock(syncMutex_);
            syncWake_.wait(lock, [this] { return syncStopping_ || !syncQueue_.empty(); });
            if (syncQueue_.empty()) return;
            request = std::move(syncQueue_.front());
            syncQueue_.pop_front();
        }
        Channel& channel = *request.channel;
        const bool ok = !writingEnabled_ || ::fdatasync(request.fd) == 0;
        const int error = errno;
        ::close(request.fd);
        {
            std::lock_guard lock(channel.syncState_);
            if (ok) channel.durable_ = std::move(request.written);
            channel.syncing_ = false;
        }
        channel.syncDone_.notify_all();
        if (!ok && !channel.failed_.exchange(true)) {
            const QString text = systemErrorText(error);
            notify(request.channel, [error, text](Listener& l) {
                if (l.failed) l.failed(error, text);
            });
        }
    }
}

void DiskWriter::requestSync(const std::shared_ptr<Channel>& channel) {
    {
        std::lock_guard lock(channel->syncState_);
        if (channel->syncing_) return;
        channel->syncing_ = true;
    }
    channel->lastSyncRequest_ = std::chrono::steady_clock::now();
    const int fd = ::fcntl(channel->fd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        std::lock_guard lock(channel->syncState_);
        channel->syncing_ = false;
        return;
    }
    {
        std::lock_guard lock(syncMutex_);
        syncQueue_.push_back({channel, fd, channel->written_});
    }
    syncWake_.notify_one();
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
    QString reason;  // when the system's text for `error` would not say it
    bool ok = true;
    const bool writing = writingEnabled_;
    switch (op.kind) {
        case Op::Kind::kOpen: {
            // Never through a link planted at the name, never into anything but a file.
            const RegularFile file =
                openRegularFile(channel.path_, O_RDWR, Creation::kCreateWhenMissing);
            channel.fd_ = file.fd;
            ok = file.ok();
            if (!ok) {
                error = file.error;
                reason = file.reason;
            }
            break;
        }
        case Op::Kind::kReserve:
            if (channel.failed_) break;
            // What an earlier run left in the page cache counts once it is on the disk.
            ok = !writing || channel.syncNow(&error);
            if (!ok) break;
            channel.written_ = op.received;
            {
                std::lock_guard lock(channel.syncState_);
                channel.durable_ = op.received;
            }
            channel.knownSize_ = op.knownSize;
            channel.indexAreaSize_ =
                std::max(channel.indexAreaSize_,
                         WorkFileLayout::indexAreaSizeWithRecordFor(channel.indexText_.size()));
            if (op.knownSize) {
                // The file takes its whole size at once, sparse; the disk is reserved in steps
                // ahead of the data (reserveAhead), never far beyond what arrived. A file of
                // another size before (it changed on the server) is cut: the trailer goes to
                // the new end.
                channel.dataEnd_ = op.position;
                channel.allocated_ = op.received;
                channel.recordNext_ = -1;  // until the index is written at the new end
                const qint64 fileSize = op.position + channel.indexAreaSize_;
                if (writing && !roomFor(channel.fd_, fileSize, &error, &reason)) {
                    ok = false;
                } else if (writing && ::ftruncate(channel.fd_, fileSize) != 0) {
                    ok = false;
                    error = errno;
                }
            } else {
                ok = !writing || channel.prepareFor(op.position, &error);
            }
            break;
        case Op::Kind::kWrite: {
            const qint64 length = op.piece.size();
            if (!channel.failed_ && writing) {
                const qint64 end = op.position + length;
                if (end > channel.dataEnd_ && channel.knownSize_) {
                    // Data past the end would land in the index area.
                    ok = false;
                    error = EINVAL;
                } else {
                    ok = (end <= channel.dataEnd_ || channel.prepareFor(end, &error)) &&
                         channel.reserveAhead(op.position, end, &error) &&
                         writeFully(channel.fd_, op.piece.data(), length, op.position, &error) &&
                         channel.recordPiece(op.position, length, &error);
                }
            }
            if (ok && !channel.failed_) channel.written_.Add(length, op.position);
            pool_.give(std::move(op.piece));
            const qint64 backlog = channel.backlog_ -= length;
            // The event loop hears of written data only when it waits for room.
            qint64 mark = channel.wakeBelow_.load();
            if (mark >= 0 && backlog < mark && channel.wakeBelow_.compare_exchange_strong(mark, -1))
                notify(op.channel, [](Listener& l) {
                    if (l.drained) l.drained();
                });
            break;
        }
        case Op::Kind::kIndex:
            if (channel.failed_ || !writing) break;
            if (op.index.durable) {
                ok = channel.syncNow(&error);
                if (!ok) break;
            } else if (std::chrono::steady_clock::now() - channel.lastSyncRequest_ >=
                       kSyncInterval) {
                requestSync(op.channel);
            }
            channel.indexText_ = channel.composeIndex(op.index);
            ok = channel.writeIndexArea(&error);
            break;
        case Op::Kind::kClose: {
            // A background sync still running holds its own descriptor.
            if (channel.fd_ >= 0) ::close(channel.fd_);
            channel.fd_ = -1;
            if (op.remove && writing) ::unlink(QFile::encodeName(channel.path_).constData());
            notify(op.channel, [](Listener& l) {
                if (l.closed) l.closed();
            });
            return;
        }
    }
    if (!ok && !channel.failed_.exchange(true)) {
        const QString text = reason.isEmpty() ? systemErrorText(error) : reason;
        notify(op.channel, [error, text](Listener& l) {
            if (l.failed) l.failed(error, text);
        });
    }
}

bool DiskWriter::Channel::syncNow(int* error) {
    std::unique_lock lock(syncState_);
    syncDone_.wait(lock, [this] { return !syncing_; });
    if (::fdatasync(fd_) != 0) {
        *error = errno;
        return false;
    }
    durable_ = written_;
    lastSyncRequest_ = std::chrono::steady_clock::now();
    return true;
}

QByteArray DiskWriter::Channel::composeIndex(const IndexRequest& request) const {
    TIndFile index = request.file;
    index.WriteText(TIndFile::kFileSection, u"BootID", bootId());
    TMapClass durable;
    {
        std::lock_guard lock(syncState_);
        durable = durable_;
    }
    qint64 remaining = 0;
    for (const Section& section : request.sections) {
        // On the disk: the part of the section that the last sync saw whole, from its base.
        const qint64 onDisk = durable.FirstMissing(section.base - section.offset) + section.offset;
        const qint64 start = std::min(onDisk, section.handedOver);
        writeTaskSection(index, {section.name, start, section.end, section.offset},
                         section.handedOver);
        remaining += std::max<qint64>(0, section.end - start + 1);
    }
    // What the index claims as received is what its sections leave, so a reader can check it.
    const qint64 size = index.ReadNumber(TIndFile::kFileSection, u"Size", -1);
    if (size > 0) index.WriteNumber(TIndFile::kFileSection, u"BytesRead", size - remaining);
    return index.EmbeddedText();
}

bool DiskWriter::Channel::reserveAhead(qint64 first, qint64 end, int* error) {
    if (!knownSize_ || !reserving_ || allocated_.Classify(first, end - 1) == TMapClass::kReceived)
        return true;
    const qint64 until = std::min(dataEnd_, std::max(end, first + kReserveStep));
    if (::fallocate(fd_, 0, first, until - first) != 0) {
        // Without fallocate the file stays sparse, as written data makes it.
        if (errno == EOPNOTSUPP || errno == ENOSYS) {
            reserving_ = false;
            return true;
        }
        *error = errno;
        return false;
    }
    allocated_.Add(until - first, first);
    return true;
}

bool DiskWriter::Channel::prepareFor(qint64 end, int* error) {
    // An unknown size grows in steps that widen with the data, and the index moves behind.
    qint64 dataEnd = dataEnd_;
    if (end > dataEnd) dataEnd += (end / kGrowthStep + 1) * kGrowthStep;
    indexAreaSize_ =
        std::max(indexAreaSize_, WorkFileLayout::indexAreaSizeWithRecordFor(indexText_.size()));
    if (::ftruncate(fd_, dataEnd + indexAreaSize_) != 0) {
        *error = errno;
        return false;
    }
    dataEnd_ = dataEnd;
    return indexText_.isEmpty() || writeIndexArea(error);
}

bool DiskWriter::Channel::writeIndexArea(int* error) {
    // The area only grows: the trailer must stay in the file's last 16 bytes.
    const qint64 needed = WorkFileLayout::indexAreaSizeWithRecordFor(indexText_.size());
    if (needed > indexAreaSize_) {
        if (!allocate(fd_, dataEnd_ + needed, error)) return false;
        indexAreaSize_ = needed;
    }
    const QByteArray area = WorkFileLayout::encodeIndexArea(indexText_, dataEnd_, indexAreaSize_);
    if (!writeFully(fd_, area.constData(), area.size(), dataEnd_, error)) return false;
    // The record behind it starts empty; a file of unknown size keeps none (it cannot resume).
    recordNext_ = knownSize_ ? dataEnd_ + WorkFileLayout::recordStart(indexText_.size()) : -1;
    recordEnd_ = dataEnd_ + indexAreaSize_ - WorkFileLayout::kTrailerSize;
    textCrc_ = quint32(::crc32(::crc32(0L, Z_NULL, 0),
                               reinterpret_cast<const Bytef*>(indexText_.constData()),
                               uInt(indexText_.size())));
    return true;
}

bool DiskWriter::Channel::recordPiece(qint64 position, qint64 length, int* error) {
    if (recordNext_ < 0 || recordNext_ + WorkFileLayout::kRecordSize > recordEnd_) return true;
    const QByteArray record = WorkFileLayout::encodeWrittenPiece(textCrc_, position, length);
    if (!writeFully(fd_, record.constData(), record.size(), recordNext_, error)) return false;
    recordNext_ += record.size();
    return true;
}

}  // namespace vantrel
