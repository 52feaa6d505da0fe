#pragma once

#include <QList>
#include <QString>
#include <functional>

#include "organise/history_record.h"
#include "shell/project_data.h"

namespace vantrel {

class TDClass;

// The confirmation item of the question whether to add an address of the history again.
inline constexpr int kAddExistsInHistory = 9;

// A Yes/No question of the core. `item` is its confirmation item (1 to 17, 0 none): the
// core answers by itself when the user has told it to remember the answer (Confirmations),
// so a user interface is asked only when the item says "ask".
struct Question {
    enum class Icon { kQuestion, kInformation, kWarning, kError };

    QString text;
    int item = 0;
    // The answer of the default button: what a count-down or an unattended front end gives.
    bool defaultYes = true;
    Icon icon = Icon::kQuestion;
};

// What the core asks of the person in front of the screen. The GUI answers with windows; a
// headless front end answers from its settings and flags. Every answer comes back through a
// callback, possibly before the call returns, so no question ever nests an event loop.
class UserInterface {
public:
    virtual ~UserInterface() = default;

    // Shows the main window and brings it to the front.
    virtual void activateMainWindow() = 0;
    // Brings the windows of an add that waits for the user to the front.
    virtual void bringAddWindowsToFront() = 0;
    // The first panel of the status bar.
    virtual void showStatus(const QString& text) = 0;
    virtual void showMessage(const QString& text) = 0;
    // `remember`: the user ticked "Do not ask me again" (offered only for a question with an
    // item); the core stores the answer when the item allows it.
    virtual void askYesNo(const Question& question,
                          std::function<void(bool yes, bool remember)> answer) = 0;
    // The address of a new download is in the history already (`entries`): add it again,
    // drop it or keep it for later. The plain form asks Yes (add) or No (drop).
    virtual void askAddAgain(const QString& address, const QList<THistoryRecord>& entries,
                             std::function<void(HistoryAnswer)> answer);

    // The save dialog of an add that asks for the file name: `proposed` is folder + name;
    // the answer is the chosen path, empty when the user cancelled.
    virtual void askSaveFileName(const QString& proposed,
                                 std::function<void(const QString& path)> answer) = 0;

    // A new download filled from the template, for the user to review and confirm; the
    // answer says whether the job is to be added.
    virtual void reviewNewDownload(TDClass& job, std::function<void(bool add)> answer) = 0;
    // The file-information window: it asks the server about the link, then adds it through
    // `add`.
    virtual void showFileInformation(const PendingLink& link, std::function<void()> add) = 0;
    // Offers several links at once; the answer holds the ones the user chose.
    struct OfferedLink {
        PendingLink link;
        bool preselected = false;
    };
    virtual void offerLinks(const QList<OfferedLink>& links,
                            std::function<void(const QList<PendingLink>& chosen)> answer) = 0;
    // The FTP browser on a folder; the answer holds the files the user chose to download.
    virtual void browseFtpFolder(const QString& address,
                                 std::function<void(const QList<PendingLink>& chosen)> answer) = 0;
    // The properties of a listed download (a file path on the command line names it).
    virtual void showJobProperties(TDClass& job) = 0;
    // Imports a partly downloaded file as a download.
    virtual void importIncompleteFile(const QString& path) = 0;
};

}  // namespace vantrel
