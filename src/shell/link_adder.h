#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

#include "shell/hand_off_lines.h"
#include "shell/project_data.h"

namespace vantrel {

class AddRoutineSeams;
class DownloadManager;
class SettingsStore;
class TDClass;
class UserInterface;

// Turns links into download jobs, one at a time. Links and add commands wait in two queues;
// each add may stop for the user (a save dialog, the review of a new download), and the next
// one starts only when it is over, so nothing is ever added twice or half-way.
class LinkAdder : public QObject {
    Q_OBJECT

public:
    LinkAdder(DownloadManager& manager, SettingsStore& settings, UserInterface& ui,
              AddRoutineSeams& seams, QObject* parent = nullptr);

    // --- Queues ---------------------------------------------------------------------------
    void appendLink(const PendingLink& link);
    // An extended add command (name=value lines).
    void appendCommand(const HandOffLines& lines);
    const QList<PendingLink>& PendingLinks() const { return pendingLinks_; }
    bool hasPendingCommands() const { return !pendingCommands_.isEmpty(); }

    // Adds the next waiting command or link, now or from the event loop.
    int AddNext();
    void postAddNext();
    // Offers every waiting link at once, now or from the event loop.
    void ParseAddAll(bool allChecked);
    void postParseAddAll(bool allChecked);

    bool AddingInProgress() const { return addingInProgress_; }

    // The add routine. Returns the new job when it was added at once; nullptr when nothing
    // was added or when the add waits for the user (jobListed of the manager tells then).
    TDClass* AddUrl(const QString& address, const QString& comment,
                    const std::optional<TProjectData>& projectData, const QString& referer);
    // An entry of the history added again by the user's choice: the history question is
    // not asked, and the old target path is proposed.
    TDClass* AddFromHistory(const QString& address, const QString& comment, const QString& path);
    // An extended add command.
    void AddFromCommand(const HandOffLines& lines);
    // Lists a download made elsewhere (pasted) as a newly added one: queued as the settings
    // say, started with StartAdded unless it is scheduled or `mayStart` is false, entered in
    // the history.
    void listNew(TDClass* job, bool mayStart);

    // A referer that arrived apart from its link: used by the next add of that address, or
    // at once by the job just added for it.
    void rememberReferer(const QString& address, const QString& referer);

private:
    struct Draft;

    TDClass* addUrl(const QString& address, const QString& comment,
                    const std::optional<TProjectData>& projectData, const QString& referer,
                    bool askHistory);
    void addFromTemplate(Draft draft);
    void finishAdd(TDClass* job, const Draft& draft);
    // How a new job starts: not by itself, when the queue has room (StartAdded), or at
    // once whatever runs (an add command's Mode "START").
    enum class StartAdded { kNo, kIfPossible, kNow };
    // Lists the finished job, then queues it and starts it as asked.
    void listAdded(TDClass* job, bool enqueue, StartAdded start);
    void endAdd(TDClass* added);
    void continueQueues();

    DownloadManager& manager_;
    SettingsStore& settings_;
    UserInterface& ui_;
    AddRoutineSeams& seams_;

    QList<PendingLink> pendingLinks_;
    QList<HandOffLines> pendingCommands_;
    QList<PendingLink> chosenBatch_;
    bool addingInProgress_ = false;
    bool lastAddSucceeded_ = false;
    QString ftpFolderDeclined_;
    std::optional<std::pair<QString, QString>> rememberedReferer_;
    QPointer<TDClass> lastAdded_;
};

}  // namespace vantrel
