#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include "shell/hand_off_lines.h"
#include "shell/text_taker.h"

namespace vantrel {

class AddRoutineSeams;
class DownloadManager;
class LinkAdder;
class UserInterface;

// The running instance's side of the hand-off: what a second start, a browser or the
// program's own command line hands over becomes pending links, add commands, a batch of
// links, or a file to open. Payloads that arrive before the main window is ready wait, every
// one of them, in the order they came.
class HandOffReceiver : public QObject {
    Q_OBJECT

public:
    HandOffReceiver(LinkAdder& adder, DownloadManager& manager, UserInterface& ui,
                    AddRoutineSeams& seams, QObject* parent = nullptr);

    // A request from the instance socket: answers it, or keeps it until ready.
    int receive(int kind, const QString& text);

    // The main window has loaded the list: the payloads that waited are processed.
    void setReady();

    // Processes the lines of a payload of the given kind; 1 or 0 for the sender.
    int ProcessHandOff(const HandOffLines& lines, int kind);
    // The command-line interpreter: an address, a "command=" string or a file path.
    void InterpretArgument(const QString& address, const QString& comment, const QString& referer);

    const QString& LastHandOffURL() const { return lastHandOffUrl_; }
    bool CollectingBatch() const { return collectingBatch_; }

    // The address the clipboard monitor took last.
    void setLastClipboardAddress(const QString& address) { lastClipboardAddress_ = address; }

private:
    void processWaiting();
    // "/OperaAll": every link of a page, offered at once.
    int addOperaAll(const HandOffLines& lines, const QString& comment, const QString& referer);
    bool addLinksOfMultiLinkAddress(const QString& address, const QString& comment,
                                    const QString& referer, bool fromOpera);

    LinkAdder& adder_;
    DownloadManager& manager_;
    UserInterface& ui_;
    AddRoutineSeams& seams_;
    TextTaker textTaker_;

    QList<std::pair<int, HandOffLines>> waiting_;
    bool ready_ = false;
    bool collectingBatch_ = false;
    QString lastHandOffUrl_;
    QString lastClipboardAddress_;
};

}  // namespace vantrel
