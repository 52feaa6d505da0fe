#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "engine/disk_writer.h"
#include "engine/download_map.h"
#include "engine/index_file.h"
#include "engine/speed_limiter.h"
#include "engine/speed_meter.h"
#include "engine/vt_client.h"

namespace vantrel {

class TDClass;

// The connections of one running job: it opens the first one, learns from the first answer
// whether the server honours ranges and how big the file is, cuts the file into sections
// and fills each with its own connection, lets a connection that is done take over work
// from another, reconnects after failures, saves the index that lets the job resume, and
// tells the job when the run is over.
//
// Every byte of the file is at all times either received (in the map) or inside exactly one
// connection's section [NextPos, end]: sections never overlap, and no byte is left out.
class SegmentController : public QObject {
    Q_OBJECT

public:
    using WorkerFactory = std::function<std::unique_ptr<THTTPClient>()>;

    explicit SegmentController(TDClass& job, QObject* parent = nullptr);
    ~SegmentController() override;

    // Used for new connections; tests give scripted workers.
    void setWorkerFactory(WorkerFactory factory) { factory_ = std::move(factory); }
    void setWriter(DiskWriter& writer) { writer_ = &writer; }
    // The speed limit the connections share with other downloads (besides the job's own,
    // SpeedLimit); none when null.
    void setSharedLimit(ReadLimit* limit) { sharedLimit_ = limit; }

    // The connection part of Start: resume from the work file's index, or begin afresh from
    // byte 0. True when a connection is working.
    bool startRun();
    // The connection part of Stop: hands every buffer to the writer, saves the index, stops
    // and drops the connections and closes the work file. `done` runs once the writer has
    // written everything (possibly before this returns).
    void stopRun(std::function<void()> done);

    // What the job has of its file while it does not run: all of it when it completed, else
    // what its work file's index says (when the download list is loaded).
    void loadSavedProgress();
    // The first `length` bytes are received, the rest not.
    void markReceived(qint64 length);

    // The clock of the pace checks, in milliseconds (only differences count); tests give
    // their own.
    void setClock(std::function<qint64()> clock) { clock_ = std::move(clock); }
    // Takes the connections' pace (the job's timer calls it every quarter second): their
    // rates, and, while fewer connections work than the job may use, a connection that has
    // gone silent or the section that would finish last is taken over (see takeOverTail).
    void paceTick();

    // The user changes the number of connections of the running job.
    void SetThreadsNumber(int n);
    // The user restarts one connection.
    void RestartConnection(const QString& name);

    const std::vector<std::unique_ptr<TVTClient>>& connections() const { return HTTPs; }
    const TMapClass& map() const { return map_; }
    TMapClass& map() { return map_; }
    const SpeedMeter& speed() const { return speed_; }
    // The transfer was sent compressed (gzip): completion unpacks it.
    bool compressed() const { return compressed_; }
    // A file of unknown size ended the way its protocol marks an end.
    bool endedCleanly() const { return endedCleanly_; }
    // The work file the data goes to (fixed when it is opened).
    const QString& workFilePath() const { return workFilePath_; }

    // What an index save would record now: the FILE values and the sections.
    DiskWriter::IndexRequest indexSnapshot() const;

private:
    // --- Connections ---
    // A connection named `indexName` when the index names it, else by the next number.
    TVTClient* newConnection(const QString& indexName = {});
    void connectWorker(TVTClient& c);
    // Cuts the worker off from the controller, stops it and lets it go; the connection keeps
    // its bookkeeping until it leaves HTTPs.
    void dropWorker(TVTClient& c, const QString& reason);
    void startConnection(TVTClient& c, bool start);
    void setWorking(TVTClient& c, bool working);
    void abortConnection(TVTClient& c, const QString& reason);
    bool owns(const TVTClient* c) const;
    int workingCount() const;

    // --- Events of the workers ---
    void onHeader(TVTClient& c);
    void firstAnswer(TVTClient& c);
    void laterAnswer(TVTClient& c);
    void onData(TVTClient& c, const char* data, qint64 length);
    void onDone(TVTClient& c, int reason);
    void onStatus(TVTClient& c, const QString& text, int flags, int kind);

    // --- Decisions ---
    void confirmRanges(bool withMessage);
    void refuseRanges(TVTClient& answering);
    // A server whose ranges cannot be trusted (an answer for another range than asked, or a
    // range without Content-Range that is not the rest of the file): one connection reads the
    // file from byte 0 without a Range, at once, instead of asking the same ranges again.
    void fallBackToWholeFile(TVTClient& c, const QString& why);
    void cutIntoSections(TVTClient& first);
    bool help(TVTClient& c);
    bool retry(TVTClient& c, int reason);

    // --- The end of the download ---
    // When halving finds nothing, the download would wait for its slowest section:
    // the helper takes over the rest of the section that would finish last (by the
    // connections' rates), split so that both finish together, or raced from its front when
    // that connection has gone silent. Nothing below kTailFloor, nothing that ends within a
    // second anyway.
    bool takeOverTail(TVTClient& helper);
    TVTClient* slowestToTakeOver(const TVTClient* helper) const;
    bool silent(const TVTClient& c) const;
    // A race: `racer` fetches `owner`'s section from its front on; the first of the two to
    // deliver a byte beyond the front keeps the section, the other is cut (winRace). No byte
    // is handed over twice, and while it races the racer holds no section.
    void startRace(TVTClient& racer, TVTClient& owner);
    void winRace(TVTClient& racer, TVTClient& owner);
    void endRace(TVTClient& racer);
    TVTClient* racerOf(const TVTClient& owner) const;
    // Throws away what the connection received and asks for the whole file again.
    void startOver(TVTClient& c);
    void closeConnection(TVTClient& c);
    bool followRedirect(TVTClient& c);
    bool moveToNextAlternate(TVTClient& c);

    // --- Data path ---
    // Puts received bytes into the connection's piece (they may be there already) and moves
    // its NextPos past them.
    void keep(TVTClient& c, const char* data, qint64 length);
    void flush(TVTClient& c);
    void holdIfBacklogged(TVTClient& c);
    void releaseHeld();
    // Counts a read against the speed limits; a limit without room holds the connection.
    void limitReads(TVTClient& c, qint64 bytes);
    void applyLimit(TVTClient& c, qint64 bytes, ReadLimit& limit, ReadHold reason);
    qint64 readAllowance(qint64 room) const;
    TVTClient* connectionOf(const THTTPClient* worker) const;
    void progressLine(TVTClient& c, int kind);

    // --- Work file and index ---
    bool resumeFromIndex();
    void openWorkFile();
    void reserve();
    void checkpoint(bool durable = false);
    void onWriteFailed(int error, const QString& text);

    void log(const QString& connection, int kind, int code, const QString& text);
    // Detail lines are logged only when the job asks for them; a line that takes formatting
    // is made only then (detailed()).
    bool detailed() const;
    void detail(const QString& connection, const QString& text);
    void tick();

    TDClass& job_;
    DiskWriter* writer_;
    WorkerFactory factory_;
    std::vector<std::unique_ptr<TVTClient>> HTTPs;
    TMapClass map_;
    std::shared_ptr<DiskWriter::Channel> channel_;
    QString workFilePath_;
    std::function<void()> stopDone_;
    std::vector<TVTClient*> held_;
    ReadLimit* sharedLimit_ = nullptr;
    SpeedLimiter jobLimit_;
    QTimer tick_;
    QElapsedTimer tickClock_;
    SpeedMeter speed_;
    qint64 bytesAtLastTick_ = 0;
    qint64 bytesAtLastCheckpoint_ = -1;
    int ticks_ = 0;
    int nextConnectionNumber_ = 0;
    bool singleConnection_ = false;
    bool compressed_ = false;
    bool endedCleanly_ = false;
    bool stopping_ = false;
    QString validator_;  // ETag or Last-Modified of the file being fetched
    bool resumedRun_ = false;
    std::function<qint64()> clock_;
    qint64 lastPaceMs_ = -1;
};

}  // namespace vantrel
