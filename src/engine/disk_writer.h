#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/download_map.h"
#include "engine/index_file.h"
#include "engine/piece.h"

namespace vantrel {

// Moves received data from the event-loop thread to the disk, and keeps the index at the end
// of the work file truthful about it.
//
// One writer thread takes the work of every job in the order it was queued. A second thread
// makes written data durable (fdatasync) in the background, about once a second per file, so
// the data path never waits for the disk. Every index written claims two things per section:
// what has reached the disk ("Start", safe across a power cut) and what has been written to
// the file ("Written", safe across a crash of the program, valid while the machine has not
// restarted). Behind the index, every piece written is recorded as well, so that a crash of
// the program loses only what had not reached the file yet (WorkFileLayout). An index never
// claims a byte the file does not hold.
class DiskWriter : public QObject {
    Q_OBJECT

public:
    // Callbacks of a channel, run in the event-loop thread.
    struct Listener {
        // The backlog fell below the mark asked for with wakeBelow().
        std::function<void()> drained;
        std::function<void(int error, const QString& text)> failed;
        std::function<void()> closed;
    };

    // One section of a job as the index records it; positions are remote positions.
    struct Section {
        QString name;
        qint64 base = 0;        // the first position the section was given
        qint64 end = 0;         // its last position
        qint64 offset = 0;      // remote position - work-file position
        qint64 handedOver = 0;  // everything before it was queued for writing
    };
    // What an index save needs: the job's FILE values and its sections.
    struct IndexRequest {
        TIndFile file;
        std::vector<Section> sections;
        bool durable = false;  // sync first, whatever the time since the last sync
    };

    class Channel;

    explicit DiskWriter(QObject* parent = nullptr);
    ~DiskWriter() override;

    // The writer of the program.
    static DiskWriter& shared();

    // This boot of the machine: page-cache data of an earlier boot may be lost.
    static QString bootId();

    // Opens (creating when missing) the work file at `path`. Everything queued on the channel
    // happens in order; a failure skips the rest until close().
    std::shared_ptr<Channel> open(const QString& path, Listener listener);

    // Makes the file `dataEnd` bytes of data plus the index area long (sparse), after checking
    // that the disk has room for it; the disk is then allocated in steps ahead of the data as
    // it is written (fallocate), never by writing data bytes. With `knownSize` false the data
    // area grows as data arrives. `received` is what the file holds already (from an earlier
    // run); it is made durable first.
    void reserve(const std::shared_ptr<Channel>& channel, qint64 dataEnd, bool knownSize,
                 const TMapClass& received);
    void write(const std::shared_ptr<Channel>& channel, qint64 position, Piece piece);
    // Where connections take their pieces from; written pieces come back to it.
    PiecePool& pool() { return pool_; }
    // Writes the index behind the data, after everything queued before.
    void saveIndex(const std::shared_ptr<Channel>& channel, IndexRequest request);
    // Closes the file once everything before is written; `closed` follows. With `remove` the
    // file goes too: a run that received nothing gives its reservation back.
    void close(const std::shared_ptr<Channel>& channel, bool remove = false);

    // With writing off, pieces are counted as written without touching the disk.
    void setWritingEnabled(bool on) { writingEnabled_ = on; }

private:
    struct Op;
    struct SyncRequest;

    void enqueue(Op op);
    void run();
    void runSyncs();
    void perform(Op& op);
    void requestSync(const std::shared_ptr<Channel>& channel);
    void notify(const std::shared_ptr<Channel>& channel, std::function<void(Listener&)> call);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Op> queue_;
    bool stopping_ = false;

    std::mutex syncMutex_;
    std::condition_variable syncWake_;
    std::deque<SyncRequest> syncQueue_;
    bool syncStopping_ = false;

    std::atomic<bool> writingEnabled_{true};
    PiecePool pool_;
    std::thread thread_;
    std::thread syncThread_;
};

// One job's line to the writer. The counters may be read from the event-loop thread at any
// time; the rest belongs to the writer threads.
class DiskWriter::Channel {
public:
    // Bytes queued and not yet written: the job holds its connections back when it grows.
    qint64 backlog() const { return backlog_.load(); }
    bool failed() const { return failed_.load(); }
    const QString& path() const { return path_; }
    // Asks for `drained` once the backlog is below `bytes` (once; ask again after it).
    void wakeBelow(qint64 bytes) { wakeBelow_ = bytes; }
    // Stops the callbacks; queued work still runs.
    void detach();

private:
    friend class DiskWriter;

    bool prepareFor(qint64 end, int* error);
    // Allocates the disk for [first, end) and a step beyond, unless it is allocated already.
    bool reserveAhead(qint64 first, qint64 end, int* error);
    // Appends the piece just written to the record behind the index (while there is room).
    bool recordPiece(qint64 position, qint64 length, int* error);
    bool writeIndexArea(int* error);
    QByteArray composeIndex(const IndexRequest& request) const;
    bool syncNow(int* error);

    QString path_;
    Listener listener_;  // event-loop thread only
    std::atomic<qint64> backlog_{0};
    std::atomic<qint64> wakeBelow_{-1};
    std::atomic<bool> failed_{false};

    // Writer thread only.
    int fd_ = -1;
    bool knownSize_ = true;
    qint64 dataEnd_ = 0;
    qint64 indexAreaSize_ = 0;
    QByteArray indexText_;
    // Where the next record of a written piece goes (-1: none until the index is written),
    // the end of their room, and the check value of the index text they follow.
    qint64 recordNext_ = -1;
    qint64 recordEnd_ = 0;
    quint32 textCrc_ = 0;
    TMapClass written_;      // work-file positions written in this file
    TMapClass allocated_;    // work-file positions reserved on the disk
    bool reserving_ = true;  // the file system allocates ahead (fallocate)
    std::chrono::steady_clock::time_point lastSyncRequest_{};

    // Shared with the sync thread.
    mutable std::mutex syncState_;
    TMapClass durable_;     // positions known to be on the disk
    bool syncing_ = false;  // a sync of this file is queued or running
    std::condition_variable syncDone_;
};

}  // namespace vantrel
