/*
 * Implements a download job's bookkeeping and run lifecycle. The constructor takes its defaults
 * from the current settings. The address setters keep AlternateURLs and AlternateIndex consistent,
 * and UpdateEligible keeps the owning list's eligibleCount_ in step with the eligible bit. Start
 * resets the run fields and hands over to the lazily created SegmentController. Stop works in two
 * phases: controller().stopRun later calls finishStop, which logs a summary and emits OnStop.
 */
#include "engine/download_job.h"

#include <QDir>

#include "common/message_table.h"
#include "common/ole_date.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "common/version.h"
#include "engine/job_list.h"
#include "engine/segment_controller.h"
#include "engine/unique_free_name.h"
#include "protocols/protocol.h"

namespace vantrel {

TDClass::TDClass(QObject* parent) : QObject(parent), TWDClass(kDownloadJobKind) {
    const auto settings = CurrentSettings();
    FFolder = settings->DefFolder;
    ViewMsg = settings->DefLogMessages;
    FTPReuse = settings->FTPConnReusing;
}

// The job leaves the list first. A running job is stopped as an error stop, and destroying_ keeps
// finishStop from emitting OnStop to listeners of a dying object.
TDClass::~TDClass() {
    WriteProgramLog(QStringLiteral("TDClass.Destroy"));
    destroying_ = true;
    if (list_) list_->Remove(this);
    if (running_) {
        StatusKind = JobStatus::kErrorStopped;
        Stop();
    }
    controller_.reset();
    WriteProgramLog(QStringLiteral("/TDClass.Destroy"));
}

void TDClass::SetURL(const QString& address) {
    // Setting the same address again keeps the alternates; only a different one clears them.
    if (address != url_) AlternateURLs.clear();
    url_ = address;
}

void TDClass::AddAlternate(const QString& address) {
    if (!AlternateURLs.contains(address)) AlternateURLs << address;
    // Every addition points the index back to the first alternate. With [a], adding b leaves
    // CurrentURL returning a.
    AlternateIndex = 0;
}

void TDClass::SelectAlternate(const QString& address) {
    if (!AlternateURLs.contains(address)) AlternateURLs << address;
    // The address is appended before the lookup, so indexOf never returns -1 here.
    AlternateIndex = static_cast<int>(AlternateURLs.indexOf(address));
}

QString TDClass::CurrentURL() const {
    // The default index of -1, or any index past the list, falls back to the main address.
    if (AlternateIndex >= 0 && AlternateIndex < AlternateURLs.size())
        return AlternateURLs.at(AlternateIndex);
    return url_;
}

void TDClass::SetProtocol(int code) {
    Protocol = code;
    // A stream is recorded straight into its target; a file goes through a work file.
    WorkFileExtension = isStreamingProtocol(code) ? QString() : QStringLiteral(".Vantrel");
}

void TDClass::UpdateProtocol() {
    // An address whose scheme maps to no protocol leaves Protocol and WorkFileExtension as they
    // were.
    if (const std::optional<int> protocol = protocolOfAddress(CurrentURL())) SetProtocol(*protocol);
}

QString TDClass::NamePrefix() const {
    const QStringView scheme = schemeName(Protocol);
    return scheme.isEmpty() ? QStringLiteral("HTTP") : scheme.toString().toUpper();
}

QString TDClass::WorkFilePath() const {
    return FFolder + FName + WorkFileExtension;
}

bool TDClass::NameTaken(const QString& name) const {
    return vantrel::NameTaken(FFolder, name, WorkFileExtension);
}

bool TDClass::HasPlaceholderName() const {
    return FName.startsWith(QStringLiteral("download")) && FName.endsWith(QStringLiteral(".dat"));
}

void TDClass::SetPriority(int value) {
    // An unchanged value skips the eligibility recomputation.
    if (value == priority_) return;
    priority_ = value;
    UpdateEligible();
}

void TDClass::SetSchedule(bool on) {
    schedule_ = on;
    // Turning the schedule off leaves the priority at 5, so the job stays out of the ordinary
    // queue until the priority is changed.
    if (on) SetPriority(Priority::kScheduled);
}

bool TDClass::UpdateEligible(EligibleReason reason) {
    bool eligible = false;
    // Without a list, or once deleted, the job is ineligible whatever the reason.
    if (list_ && !Deleted) {
        switch (reason) {
            case EligibleReason::kForce:
                eligible = true;
                break;
            case EligibleReason::kRemove:
                eligible = false;
                break;
            case EligibleReason::kOrdinary:
                // Priority must be 1 to 4, with no working connection, no schedule and no stopped
                // or ended status. A completed job stays eligible only at a priority other than 2:
                // completed at 2 is out, completed at 3 is in.
                eligible =
                    priority_ != Priority::kDoNotLoad && priority_ < Priority::kScheduled &&
                    HTTPWrk <= 0 && !schedule_ && !(Completed && priority_ == Priority::kNormal) &&
                    StatusKind != JobStatus::kEnded && StatusKind != JobStatus::kUserStopped &&
                    StatusKind != JobStatus::kErrorStopped;
                break;
        }
    }
    // The list count moves only on a change of the bit, so repeated calls never count a job twice.
    if (eligible != eligible_) {
        eligible_ = eligible;
        if (list_) list_->eligibleCount_ += eligible ? 1 : -1;
    }
    return eligible_;
}

void TDClass::log(int kind, int code, const QString& text) {
    // Job-level lines use the scheme prefix plus "0", for example "HTTP0".
    emit OnLog(this, NamePrefix() + QLatin1Char('0'), 1, code, kind, text);
}

void TDClass::Start() {
    WriteProgramLog(QStringLiteral("StartDClass"));
    QDir().mkpath(FFolder);
    UpdateProtocol();

    RunBytes = 0;
    HTTPWrk = 0;
    stopping_ = false;
    Paused = false;
    ErrorText.clear();
    running_ = true;
    LastStartTime = oleNow();
    Completed = false;
    StatusKind = JobStatus::kRunning;
    AutoStart = true;
    // MMS runs use HTTP 1.0; every other protocol uses 1.1.
    HttpVersion = Protocol == kMMS ? QStringLiteral("1.0") : QStringLiteral("1.1");

    log(3, 0,
        QString::fromLatin1(version::kProductName) + QStringLiteral(" version ") +
            QString::fromLatin1(version::kFullVersion));
    log(54, 0, FName + QStringLiteral(": ") + Msg(275));

    const bool working = controller().startRun();
    WriteProgramLog(QStringLiteral("StartDClass done"));
    // The run may have ended inside startRun (a connection that failed at once): then Stop
    // has told everyone already.
    if (!running_) return;
    if (!working) {
        running_ = false;
        emit OnStop(this);
        return;
    }
    emit OnStart(this);
}

SegmentController& TDClass::controller() {
    if (!controller_) controller_ = std::make_unique<SegmentController>(*this);
    return *controller_;
}

void TDClass::StopByUser() {
    if (!running_) return;
    StatusKind = JobStatus::kUserStopped;
    Stop();
}

void TDClass::Stop() {
    WriteProgramLog(FName + QStringLiteral(" - Entering Stop..."));
    // While the writer drains, further Stop calls are ignored. stopping_ is set only for user and
    // error stops; an ordinary end leaves it false.
    if (stopping_ || waitingForWriter_ || !running_) return;
    if (StatusKind == JobStatus::kUserStopped || StatusKind == JobStatus::kErrorStopped)
        stopping_ = true;
    // A run without resume support and of unknown length cannot be continued, unless it is a
    // stream.
    NotResumable = !flCanResume && FileLength < 0 && !isStreamingProtocol(Protocol);
    // Two phases: the run ends when the writer has written everything it was given.
    waitingForWriter_ = true;
    controller().stopRun([this] { finishStop(); });
}

void TDClass::finishStop() {
    waitingForWriter_ = false;
    const QString prefix = FName + QStringLiteral(": ");
    if (StatusKind == JobStatus::kUserStopped) {
        log(54, 78, prefix + Msg(284));
    } else if (StatusKind == JobStatus::kErrorStopped) {
        log(54, 79, prefix + (ErrorText.isEmpty() ? Msg(285) : ErrorText));
    } else if ((FileLength > 0 && BytesRead >= FileLength) || (FileLength < 0 && BytesRead > 0)) {
        log(54, 0, prefix + Msg(277));
    } else if (!ErrorText.isEmpty()) {
        log(54, 79, prefix + ErrorText);
    } else {
        log(54, 0, prefix + Msg(276));
    }

    flStarted = false;
    HTTPWrk = 0;
    running_ = false;
    RunBytes = 0;
    UpdateEligible();
    if (!destroying_) emit OnStop(this);
}

QString TDClass::StatusCaption() const {
    switch (StatusKind) {
        case JobStatus::kIdle:
            // An idle job reads as scheduled (9), else done (12), else 15.
            return Msg(schedule_ ? 9 : Completed ? 12 : 15);
        case JobStatus::kRunning:
            return Msg(14);
        case JobStatus::kEnded:
            // An ended job reads as paused (11), else done (12), else 13 when no writes are
            // pending, else 14.
            return Msg(Paused ? 11 : Completed ? 12 : PendingWrites == 0 ? 13 : 14);
        case JobStatus::kUserStopped:
            return Msg(Paused ? 11 : 10);
        case JobStatus::kErrorStopped:
            return Msg(10);
        case JobStatus::kTesting:
            return Msg(8);
        default:
            return Msg(Completed ? 12 : 13);
    }
}

QString TDClass::DefaultIndexFile() const {
    // For UniID 42 this gives the data folder plus "INDEX/42.vtw".
    return CurrentSettings()->DataFolder + QStringLiteral("INDEX/") + QString::number(UniID) +
           QStringLiteral(".vtw");
}

}  // namespace vantrel
