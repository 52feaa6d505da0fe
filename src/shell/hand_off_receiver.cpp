/*
 * Takes payloads handed over by other instances and browsers and turns them into links for
 * LinkAdder, LinkAdder commands, property dialogs or file imports. receive answers the activate
 * and last-address queries at once. Before setReady it keeps other payloads in waiting_, which
 * processWaiting later replays in arrival order. ProcessHandOff picks one route by the payload's
 * fields, tried in a fixed order. The order runs: a non-default Mode, a clipboard query,
 * /OperaAll, add-at-once, the Begin./End. batch markers, a known-protocol address, the multi-link
 * prefix, and lastly InterpretArgument. The int returned is the reply to the sender.
 */
#include "shell/hand_off_receiver.h"

#include <QFile>
#include <QFileInfo>

#include "common/message_table.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "platform/instance_protocol.h"
#include "protocols/percent_coding.h"
#include "protocols/protocol.h"
#include "shell/add_routine_seams.h"
#include "shell/download_manager.h"
#include "shell/link_adder.h"
#include "shell/user_interface.h"

namespace vantrel {

namespace {

// An address starting with this prefix, compared without case, carries several links rather than
// one.
const QString kMultiLinkPrefix =
    QStringLiteral("vantrel://{7d7f50e2-69ae-49ef-91fe-164734fa26a8}/");
// A link list handed over as a file is read whole; a bigger file is not a link list.
constexpr qint64 kMaxLinkFileBytes = 16 * 1024 * 1024;

// Compares without regard to case, for field values such as "default", "true" and "Opera".
bool equalsIgnoringCase(const QString& a, QStringView b) {
    return QStringView(a).compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

HandOffReceiver::HandOffReceiver(LinkAdder& adder, DownloadManager& manager, UserInterface& ui,
                                 AddRoutineSeams& seams, QObject* parent)
    : QObject(parent),
      adder_(adder),
      manager_(manager),
      ui_(ui),
      seams_(seams),
      textTaker_(adder, manager, ui) {}

int HandOffReceiver::receive(int kind, const QString& text) {
    if (kind == InstanceProtocol::kActivate) {
        ui_.activateMainWindow();
        return 1;
    }
    // This query is answered even before setReady. It compares with the URL of the last payload
    // processed, so a repeated send of the same URL gets 1.
    if (kind == InstanceProtocol::kIsLastAddress) return text == lastHandOffUrl_ ? 1 : 0;
    if (!ready_) {
        // Until setReady the payload is kept and 0 is returned, as nothing can be processed yet.
        waiting_ << std::pair(kind, HandOffLines(text));
        return 0;
    }
    return ProcessHandOff(HandOffLines(text), kind);
}

void HandOffReceiver::setReady() {
    ready_ = true;
    // The replay is queued, so waiting payloads run after setReady's caller returns, not inside
    // it.
    if (!waiting_.isEmpty())
        QMetaObject::invokeMethod(this, &HandOffReceiver::processWaiting, Qt::QueuedConnection);
}

void HandOffReceiver::processWaiting() {
    while (!waiting_.isEmpty()) {
        // Each payload is taken off the front before it is processed, which keeps the arrival
        // order.
        const auto [kind, lines] = waiting_.takeFirst();
        ProcessHandOff(lines, kind);
    }
}

int HandOffReceiver::ProcessHandOff(const HandOffLines& lines, int kind) {
    if (lines.isEmpty()) return 0;
    // The URL is recorded before any route is chosen, so kIsLastAddress also matches commands and
    // clipboard queries.
    lastHandOffUrl_ = lines.value(u"URL");

    // A Mode other than "default" hands the whole payload to LinkAdder as a command; no other
    // field is read.
    if (const auto mode = lines.find(u"Mode"); mode && !equalsIgnoringCase(*mode, u"default")) {
        adder_.appendCommand(lines);
        adder_.postAddNext();
        return 1;
    }
    if (const auto asked = lines.find(u"CheckClipboard"))
        return asked->trimmed().toLower() == lastClipboardAddress_.trimmed().toLower() ? 1 : 0;

    const bool fromOpera = equalsIgnoringCase(lines.value(u"Opera"), u"true");
    QString address = lines.value(u"URL");
    const QString referer = lines.value(u"Referer");
    const QString comment = lines.value(u"Comment");
    // From here on the post data travels inside the address, so every route below sees it as part
    // of the address text.
    if (const auto postData = lines.find(u"PostData")) address = withPostData(address, *postData);

    if (address == QLatin1String("/OperaAll")) return addOperaAll(lines, comment, referer);
    // Add-at-once adds immediately unless another add is running. In that case the add windows
    // come forward and 0 tells the sender it was not taken.
    if (kind == InstanceProtocol::kAddAtOnce) {
        if (adder_.AddingInProgress()) {
            ui_.bringAddWindowsToFront();
            return 0;
        }
        return adder_.AddUrl(address, comment, std::nullopt, referer) ? 1 : 0;
    }
    // "Begin." and "End." in both URL and Comment frame a batch. The links between them are only
    // collected, and "End." parses and adds them all together.
    if (address == QLatin1String("Begin.") && comment == QLatin1String("Begin.")) {
        collectingBatch_ = true;
        return 0;
    }
    if (address == QLatin1String("End.") && comment == QLatin1String("End.")) {
        collectingBatch_ = false;
        adder_.postParseAddAll(false);
        return 0;
    }
    if (collectingBatch_) {
        adder_.appendLink({address, comment, referer, fromOpera});
        return 1;
    }
    // A single known-protocol link is added now when AutoAdd is set, and its result is returned.
    // Otherwise it is posted for later and 1 is returned.
    if (protocolOfAddress(address)) {
        adder_.appendLink({address, comment, referer, fromOpera});
        if (CurrentSettings()->AutoAdd) return adder_.AddNext();
        adder_.postAddNext();
        return 1;
    }
    if (address.startsWith(kMultiLinkPrefix, Qt::CaseInsensitive))
        return addLinksOfMultiLinkAddress(address, comment, referer, fromOpera) ? 1 : 0;
    // Anything else returns 0, even when InterpretArgument queues a link or a command for later.
    InterpretArgument(address, comment, referer);
    return 0;
}

int HandOffReceiver::addOperaAll(const HandOffLines& lines, const QString& comment,
                                 const QString& referer) {
    // The links come as the lines after "Referer=", each a blank and the address.
    const QStringList links =
        lines.lines().mid(lines.lines().indexOf(QStringLiteral("Referer=") + referer));
    int added = 0;
    for (const QString& line : links) {
        // The first link shares the "Referer=" line, so its 8-character prefix is cut off; the
        // others only lose their leading blank.
        const QString link =
            line.startsWith(QStringLiteral("Referer=")) ? line.mid(8).trimmed() : line.trimmed();
        // Lines without a known protocol are skipped. When none is left, the user is told and 0 is
        // returned.
        if (!protocolOfAddress(link)) continue;
        adder_.appendLink({link, comment, QString()});
        ++added;
    }
    if (added == 0) {
        ui_.showMessage(withLineBreaks(Msg(101)));
        return 0;
    }
    adder_.postParseAddAll(true);
    return 1;
}

bool HandOffReceiver::addLinksOfMultiLinkAddress(const QString& address, const QString& comment,
                                                 const QString& referer, bool fromOpera) {
    if (fromOpera) {
        // The address itself carries the links: ";"-separated u<n>, c<n> and r values.
        QString text = address;
        // Turning ';' into CR LF lets HandOffLines read the address as fields; the decoded r field
        // is the referer of every link.
        HandOffLines fields(text.replace(QLatin1Char(';'), QStringLiteral("\r\n")));
        const QString common = percentDecodeText(fields.value(u"r"));
        int added = 0;
        // Links are read as u0, u1 and so on until the first missing number, so a gap ends the
        // list. Each link takes its comment from the c field of the same number.
        for (int n = 0;; ++n) {
            const auto link = fields.find(QStringLiteral("u%1").arg(n));
            if (!link) break;
            adder_.appendLink({percentDecodeText(*link),
                               percentDecodeText(fields.value(QStringLiteral("c%1").arg(n))),
                               common});
            ++added;
        }
        // The parse is posted even when no link was found; the return value tells whether any was.
        adder_.postParseAddAll(false);
        return added > 0;
    }
    // The comment names a local file whose links are to be offered.
    QFile file(comment);
    // The comment is a file path. A file over kMaxLinkFileBytes, or one that cannot be opened,
    // gives false before anything is read.
    if (file.size() > kMaxLinkFileBytes || !file.open(QIODevice::ReadOnly)) return false;
    QList<TakenLink> links;
    for (const PendingLink& link : seams_.extractLinks(QString::fromUtf8(file.readAll()), referer))
        links.append({link.address, link.comment, link.referer});
    // The clipboard's skip-existing setting also decides whether links already listed are skipped
    // here.
    return textTaker_.addLinks(links, CurrentSettings()->ClpBrdSkipExisting, true);
}

void HandOffReceiver::InterpretArgument(const QString& address, const QString& comment,
                                        const QString& referer) {
    // A link with a known protocol is posted for the add routine, never added at once.
    if (protocolOfAddress(address)) {
        adder_.appendLink({address, comment, referer});
        adder_.postAddNext();
        return;
    }
    if (address.startsWith(QStringLiteral("command="), Qt::CaseInsensitive)) {
        // The command text is spread over address, comment and referer. They are joined with
        // blanks, and ';' becomes CR LF so the text reads as name=value lines.
        QString text = address.mid(8) + QLatin1Char(' ') + comment + QLatin1Char(' ') + referer;
        HandOffLines lines(text.replace(QLatin1Char(';'), QStringLiteral("\r\n")).trimmed());
        const bool fromOpera = equalsIgnoringCase(lines.value(u"Source"), u"Opera");
        // For Opera, an empty Comment takes the URL.
        if (lines.value(u"Comment").isEmpty() && fromOpera)
            lines.set(u"Comment", lines.value(u"Url"));
        // An Opera command for the address last taken from the clipboard is not added again; only
        // its referer is remembered.
        const bool alreadyTaken = CurrentSettings()->Clipboard && fromOpera &&
                                  lines.value(u"Url") == lastClipboardAddress_;
        // Before setReady the parsed command waits in waiting_ like any other hand-off, and later
        // replays as kProcess.
        if (alreadyTaken || !ready_) {
            if (fromOpera) adder_.rememberReferer(lines.value(u"Url"), lines.value(u"Referer"));
            if (!ready_ && !alreadyTaken) waiting_ << std::pair(InstanceProtocol::kProcess, lines);
            return;
        }
        // The command runs later through the event loop, so ProcessHandOff is not re-entered from
        // inside itself.
        QMetaObject::invokeMethod(
            this, [this, lines] { ProcessHandOff(lines, InstanceProtocol::kProcess); },
            Qt::QueuedConnection);
        return;
    }

    // A file: the download it belongs to, or a partly downloaded file to import.
    QString path = QFileInfo(address).absoluteFilePath();
    // An existing path is made canonical. A missing path ending in ".Vantrel" or ".van" loses that
    // extension, so "/d/a.zip.van" becomes "/d/a.zip". Any other missing path is logged and
    // ignored.
    if (QFileInfo::exists(path)) {
        path = QFileInfo(path).canonicalFilePath();
    } else if (path.endsWith(QStringLiteral(".Vantrel"), Qt::CaseInsensitive) ||
               path.endsWith(QStringLiteral(".van"), Qt::CaseInsensitive)) {
        path = path.left(path.lastIndexOf(QLatin1Char('.')));
    } else {
        WriteProgramLog(QStringLiteral("Argument ignored: ") + address);
        return;
    }
    bool found = false;
    // Every job whose target, or target plus its work-file extension, equals the path gets its
    // properties shown. Several matches each open, and deleted jobs are skipped.
    for (int i = 0; i < manager_.jobs().Count(); ++i) {
        TDClass* job = manager_.jobs().Get(i);
        const QString target = job->FFolder + job->FName;
        // File names on Linux differ by case, so they are compared exactly.
        if (!job->Deleted && (path == target || path == target + job->WorkFileExtension)) {
            ui_.showJobProperties(*job);
            found = true;
        }
    }
    // An import is offered only when no job matched and the path, after any extension was cut,
    // names an existing file.
    if (!found && QFileInfo::exists(path)) ui_.importIncompleteFile(path);
}

}  // namespace vantrel
