#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "engine/savable.h"

namespace vantrel {

class SegmentController;
class TPrjItems;

// Run states of a job. Values other than these may be stored by older lists.
namespace JobStatus {
constexpr int kIdle = 0;
constexpr int kRunning = 1;
constexpr int kEnded = 2;  // all connections closed by themselves, or a stream ended
constexpr int kUserStopped = 3;
constexpr int kErrorStopped = 5;  // also while the job is being deleted
constexpr int kTesting = 7;       // archive detection or an import test
}  // namespace JobStatus

// Priorities: 0 never started by the queue, 1 to 4 order the queue, 5 scheduled.
namespace Priority {
constexpr int kDoNotLoad = 0;
constexpr int kNormal = 2;
constexpr int kScheduled = 5;
}  // namespace Priority

enum class EligibleReason { kOrdinary = 0, kForce = 1, kRemove = 2 };

// One file to fetch: where it comes from, where it goes, how far it has got and what the user
// asked for. The fields are the job's saved and run-time state; the operations keep the
// invariants between them (the address setter clears alternates, a schedule forces its
// priority, the eligible bit follows the fields it depends on).
class TDClass : public QObject, public TWDClass {
    Q_OBJECT

public:
    // Upper bound of connections per job: more would only burden the server.
    static constexpr int kMaxThreads = 64;

    explicit TDClass(QObject* parent = nullptr);
    ~TDClass() override;

    // The job's keys in the record stream. The password is not among them: it lives in the
    // secret store (see DownloadListFile), and the key "Password" of older files is only read,
    // so their secrets can move there. A record whose identifier is missing or not a number
    // is rejected; keys a record leaves out take the settings' defaults (DefFolder, Clear).
    void Load(TAnStream& stream) override;
    void Save(TAnStream& stream) const override;

    // Copies the user-settable properties; with progress also the size, completion and,
    // when this job has no working connection, the bytes read.
    void Assign(const TDClass& source, bool withProgress);

    // --- Addresses -----------------------------------------------------------------------
    const QString& URL() const { return url_; }
    void SetURL(const QString& address);  // another address clears the alternates
    void AddAlternate(const QString& address);
    void SelectAlternate(const QString& address);
    // The alternate in use when AlternateIndex points into AlternateURLs, else URL.
    QString CurrentURL() const;
    QStringList AlternateURLs;
    int AlternateIndex = -1;

    int Protocol = 0;
    void SetProtocol(int code);  // a streaming protocol writes straight into the target
    // Protocol from the scheme of the current address.
    void UpdateProtocol();
    // Connections (and their index sections) are named after the scheme in upper case; a
    // protocol no address names counts as HTTP.
    QString NamePrefix() const;

    QString Referer;
    quint8 RefererType = 1;  // 1: computed from the address at every connection start
    QString UserName, Password;
    QString CustomHeaders;     // Base64, decoded when handed to a connection
    QStringList ExtraHeaders;  // "Name: value" lines added to every request (not saved)
    QString PostData;
    QString CustomCookie;
    QString ContentType;
    QString LastContentType;
    int LastHttpStatus = 0;

    // --- Target --------------------------------------------------------------------------
    int UniID = 0;
    QString FFolder;  // ends with "/"
    QString FName;
    QString DefaultName;
    bool flNameChanged = false;
    QString WorkFileExtension = QStringLiteral(".Vantrel");
    QString IndexFile;
    // Where the index goes when it cannot live inside the work file: INDEX/<UniID>.vtw in the
    // data folder.
    QString DefaultIndexFile() const;
    QString WorkFilePath() const;
    // Whether `name` is taken in the target folder, as is or as a work file.
    bool NameTaken(const QString& name) const;
    // "download….dat": a placeholder name that a better proposal may replace.
    bool HasPlaceholderName() const;

    // --- What the user asked for ---------------------------------------------------------
    QString Comment = QStringLiteral("http://");
    int Category = 0;
    bool flCategorySelected = false;
    int Threads = 10;
    qint64 BlockSize = 200;  // KiB, the first section
    int DownloadPriority() const { return priority_; }
    void SetPriority(int value);
    bool Schedule() const { return schedule_; }
    void SetSchedule(bool on);  // a scheduled job always has priority 5
    qint16 SchedMode = -1;
    double SchedTime = -1;
    qint16 SchedWeekday = -1, SchedDay = -1, SchedMonth = -1;
    bool AutoStart = false;
    bool ViewMsg = false;
    QString LogThreads = QStringLiteral("1");
    QString LogKinds = QStringLiteral("1110");
    bool Imported = false;
    bool SMChanged = false;
    int BrowseIt = 0;
    bool DoNotBrowseFTP = false;
    bool flDeleteWhenDone = false;
    bool flNoDescription = false;
    bool flExitWhenDone = false;  // an add command asked to exit after this download
    // The download's own speed limit in bytes per second; 0: none (the program's applies).
    qint64 SpeedLimit = 0;

    // --- Progress ------------------------------------------------------------------------
    qint64 FileLength = -1;
    qint64 FullLength = -1;
    qint64 BytesRead = 0;
    qint64 RunBytes = 0;
    double FileDateTime = -1;
    double Added = 0;
    double LastStartTime = -1;
    double ElapsedTime = 0;
    qint64 AverageSpeed = -1;
    bool Completed = false;
    int StoreType = 0;
    int StreamTime = -1, StreamRead = -1;
    bool StreamLive = false;
    bool Deleted = false;
    double DeletedTime = -1;

    // --- Run state -----------------------------------------------------------------------
    int StatusKind = JobStatus::kIdle;
    bool flStarted = false;
    bool flCanResume = false;
    int ResumeSupport = 0;
    bool ClosedReget = false;
    bool NotResumable = false;
    bool Paused = false;
    bool Running() const { return running_; }
    bool FTPReuse = false;
    int HTTPWrk = 0;
    int PendingWrites = 0;
    QString HttpVersion = QStringLiteral("1.1");
    QString ErrorText;
    QString StatusText;
    // How the job's state reads in the list: "Loading...", "Paused", "Done", ...
    QString StatusCaption() const;

    // --- Operations ----------------------------------------------------------------------
    // Begins a run; fires OnStart when a connection works, else OnStop.
    void Start();
    // Ends a run. The caller sets StatusKind first: 3 when the user stops the job, 5 on an
    // error or before deleting it.
    void Stop();
    // Stops a running job as the user does (StatusKind 3); a job that does not run is left
    // as it is.
    void StopByUser();

    // The queue's view of the job: recomputes the eligible bit and keeps the list's count.
    bool UpdateEligible(EligibleReason reason = EligibleReason::kOrdinary);
    bool Eligible() const { return eligible_; }
    TPrjItems* List() const { return list_; }

    // The connections of the running job (created at the first Start).
    SegmentController& controller();
    const SegmentController* controllerIfAny() const { return controller_.get(); }

signals:
    void OnStart(vantrel::TDClass* job);
    void OnStop(vantrel::TDClass* job);
    // direction 1 for every line the user may see; code 0 plain, 78 user stop, 79 error;
    // kind 0-3, 10, 53, 54 (summary) or -1 (a connection's end).
    void OnLog(vantrel::TDClass* job, const QString& connection, int direction, int code, int kind,
               const QString& text);
    void OnThreadCreate(vantrel::TDClass* job, const QString& connection);
    void OnMapChanged(vantrel::TDClass* job);

private:
    friend class TPrjItems;

    void log(int kind, int code, const QString& text);
    // The end of Stop, once the writer has written everything of the run.
    void finishStop();

    QString url_ = QStringLiteral("http://");
    int priority_ = Priority::kNormal;
    bool schedule_ = false;
    bool running_ = false;
    bool stopping_ = false;
    bool waitingForWriter_ = false;
    bool destroying_ = false;
    bool eligible_ = false;
    TPrjItems* list_ = nullptr;
    std::unique_ptr<SegmentController> controller_;
};

}  // namespace vantrel
