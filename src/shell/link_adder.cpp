/*
 * Turns waiting links and add commands into download jobs, one add at a time. AddNext picks the
 * work: an FTP-folder question for the first link, then a waiting command, then a link. addUrl
 * builds a Draft and may ask the history question; addFromTemplate fills a new job, then either
 * opens the review dialog or the save-as dialog or goes straight to finishAdd, which lists the
 * job. The flag addingInProgress_ stays set until endAdd, and adds that arrive meanwhile are
 * queued; endAdd then calls continueQueues, which posts the next step to the event loop.
 * AddFromCommand skips the dialogs and builds and lists its job itself, except in DEFAULT mode.
 */
#include "shell/link_adder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSet>
#include <tuple>

#include "common/message_table.h"
#include "common/ole_date.h"
#include "common/program_log.h"
#include "common/safe_file_name.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "engine/unique_free_name.h"
#include "platform/user_folders.h"
#include "protocols/address_login.h"
#include "protocols/percent_coding.h"
#include "protocols/proposed_file_name.h"
#include "shell/add_routine_seams.h"
#include "shell/address_text.h"
#include "shell/download_manager.h"
#include "shell/settings_store.h"
#include "shell/user_interface.h"

namespace vantrel {

namespace {

using UserFolders::withSlash;

// A number from an add command, or nullopt when it is missing, not a number or outside
// [low, high]: such a value falls back to the default instead of reaching the engine.
std::optional<qint64> boundedNumber(const HandOffLines& lines, QStringView name, qint64 low,
                                    qint64 high) {
    const std::optional<QString> text = lines.find(name);
    if (!text) return std::nullopt;
    bool ok = false;
    // The text is trimmed before conversion, so " 12 " gives 12, while "12k" fails. Example:
    // Threads "0" with low 1 gives nullopt, and the job keeps its template's thread count.
    const qint64 value = text->trimmed().toLongLong(&ok);
    if (!ok || value < low || value > high) return std::nullopt;
    return value;
}

// Tries the system locale's short format, then its long format, then ISO 8601, and the first valid
// result wins; nullopt when none of them parses the text.
std::optional<QDateTime> parseLocalDateTime(const QString& text) {
    const QLocale locale = QLocale::system();
    for (const QLocale::FormatType format : {QLocale::ShortFormat, QLocale::LongFormat}) {
        const QDateTime parsed = locale.toDateTime(text, format);
        if (parsed.isValid()) return parsed;
    }
    const QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
    return iso.isValid() ? std::optional(iso) : std::nullopt;
}

// The characters an add command may not put into a file name.
QString withoutForbiddenCharacters(QString name) {
    // Each listed character becomes an underscore, so "a:b?.zip" becomes "a_b_.zip".
    for (const QChar c : QStringLiteral("\"*/:;?\\"))
        name.replace(c, QLatin1Char('_'));
    return name;
}

// The user name and password of a Basic "Authorization" line among custom headers.
std::optional<std::pair<QString, QString>> basicCredentials(const QString& headers) {
    // Lines that are not an Authorization line, are not Basic, or decode without a colon are
    // skipped, so the first usable line wins.
    for (const QString& line : headers.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        const qsizetype colon = trimmed.indexOf(QLatin1Char(':'));
        if (colon < 0 || QStringView(trimmed).left(colon).trimmed().compare(
                             u"Authorization", Qt::CaseInsensitive) != 0)
            continue;
        const QString value = trimmed.mid(colon + 1).trimmed();
        if (!value.startsWith(QStringLiteral("Basic "), Qt::CaseInsensitive)) continue;
        // mid(6) drops "Basic ". The decoded bytes are split at the first colon, so "ann:a:b"
        // gives user "ann" and password "a:b".
        const QByteArray decoded = QByteArray::fromBase64(value.mid(6).trimmed().toLatin1());
        const qsizetype sep = decoded.indexOf(':');
        if (sep < 0) continue;
        return std::pair(QString::fromUtf8(decoded.left(sep)),
                         QString::fromUtf8(decoded.mid(sep + 1)));
    }
    return std::nullopt;
}

// The job's name and folder from a full target path: the folder only when the path is
// absolute, `fallbackName` when the path names no usable file.
void applyTargetPath(TDClass& job, const QString& path, const QString& fallbackName,
                     bool replaceForbiddenCharacters) {
    // The name always passes through safeFileName with the fallback. The folder is set only for an
    // absolute path, so a relative or empty path keeps the folder the job already has; for example
    // "sub/f.zip" sets only the name "f.zip".
    const QFileInfo target(path);
    const QString name = replaceForbiddenCharacters ? withoutForbiddenCharacters(target.fileName())
                                                    : target.fileName();
    job.FName = safeFileName(name, fallbackName);
    if (target.isAbsolute()) job.FFolder = withSlash(target.absolutePath());
    job.DefaultName = job.FName;
}

// What an empty login, header or cookie value of the add does to the template's.
enum class EmptyValues { KeepTemplate, Replace };

// The add's own values over the template's: what an add command supplied (none for a plain
// link), the link's text and the page it was found on. Comes once the job's connections
// are settled: the log keeps a column for each.
void applyAddValues(TDClass& job, const TProjectData* data, const QString& comment,
                    const QString& referer, EmptyValues empty) {
    if (data) {
        // With KeepTemplate an empty value leaves the template's field alone; with Replace it
        // clears the field.
        const auto take = [empty](QString& field, const QString& value) {
            if (empty == EmptyValues::Replace || !value.isEmpty()) field = value;
        };
        take(job.UserName, data->UserName);
        take(job.Password, data->Password);
        take(job.CustomHeaders, data->CustomHeaders);
        take(job.CustomCookie, data->Cookie);
        job.FileLength = data->Size;
        job.FileDateTime = data->FileDate;
    }
    job.Comment = comment;
    job.Referer = referer;
    job.RefererType = 2;
    // One '1' per connection: Threads 4 gives "1111".
    job.LogThreads = QString(job.Threads, QLatin1Char('1'));
    job.Added = oleNow();
}

}  // namespace

// What an add carries from addUrl, through the history question and the dialogs, to finishAdd; the
// callbacks hold copies of it.
struct LinkAdder::Draft {
    QString address;
    QString comment;
    QString referer;
    QString postData;
    std::optional<TProjectData> data;
};

LinkAdder::LinkAdder(DownloadManager& manager, SettingsStore& settings, UserInterface& ui,
                     AddRoutineSeams& seams, QObject* parent)
    : QObject(parent), manager_(manager), settings_(settings), ui_(ui), seams_(seams) {}

void LinkAdder::appendLink(const PendingLink& link) {
    pendingLinks_ << link;
}

void LinkAdder::appendCommand(const HandOffLines& lines) {
    pendingCommands_ << lines;
}

// Queued, so AddNext runs from the event loop after the current call returns, never from inside
// it.
void LinkAdder::postAddNext() {
    QMetaObject::invokeMethod(this, &LinkAdder::AddNext, Qt::QueuedConnection);
}

void LinkAdder::postParseAddAll(bool allChecked) {
    QMetaObject::invokeMethod(
        this, [this, allChecked] { ParseAddAll(allChecked); }, Qt::QueuedConnection);
}

// Returns 1 when a job was added or the information window was opened for one; returns 0 when
// nothing was added or a question is pending.
int LinkAdder::AddNext() {
    if (addingInProgress_) {
        ui_.bringAddWindowsToFront();
        return 0;
    }
    // An FTP folder first in the queue asks whether to browse it. Once the user declines,
    // ftpFolderDeclined_ holds its address, so the next AddNext adds it as a plain link instead of
    // asking again.
    if (!pendingLinks_.isEmpty() && IsFTPFolder(pendingLinks_.first().address) &&
        pendingLinks_.first().address != ftpFolderDeclined_) {
        const PendingLink link = pendingLinks_.first();
        addingInProgress_ = true;
        ui_.askYesNo({.text = withLineBreaks(Msg(22)) + QStringLiteral("\n\n") + link.address},
                     [this, link](bool browse, bool) {
                         addingInProgress_ = false;
                         if (browse) {
                             // When the user browses, the folder link itself leaves the queue; the
                             // files chosen in the browser go to chosenBatch_.
                             pendingLinks_.removeOne(link);
                             ui_.browseFtpFolder(link.address,
                                                 [this](const QList<PendingLink>& chosen) {
                                                     chosenBatch_ << chosen;
                                                     continueQueues();
                                                 });
                         } else {
                             ftpFolderDeclined_ = link.address;
                         }
                         // Runs after either answer; after browsing, the browser's own callback
                         // calls continueQueues again once files are chosen.
                         continueQueues();
                     });
        return 0;
    }
    if (!pendingCommands_.isEmpty()) {
        AddFromCommand(pendingCommands_.takeFirst());
        // AddFromCommand returns nothing, so the result comes from the flag its add left behind:
        // addUrl sets it in DEFAULT mode, listAdded in the other modes.
        return lastAddSucceeded_ ? 1 : 0;
    }
    if (pendingLinks_.isEmpty()) return 0;

    const PendingLink link = pendingLinks_.takeFirst();
    if (link.address == ftpFolderDeclined_) ftpFolderDeclined_.clear();
    const auto settings = CurrentSettings();
    const bool dialling = settings->DialUp || settings->UseExternalDialer;
    // The information window is skipped for links from Opera, and while a dial-up connection is
    // down; otherwise the add happens from its callback.
    if (settings->UseGetInfoWindow && !link.fromOpera && (!dialling || seams_.connectionIsUp())) {
        ui_.showFileInformation(
            link, [this, link] { AddUrl(link.address, link.comment, std::nullopt, link.referer); });
        return 1;
    }
    return AddUrl(link.address, link.comment, std::nullopt, link.referer) ? 1 : 0;
}

TDClass* LinkAdder::AddUrl(const QString& address, const QString& comment,
                           const std::optional<TProjectData>& projectData, const QString& referer) {
    return addUrl(address, comment, projectData, referer, true);
}

TDClass* LinkAdder::AddFromHistory(const QString& address, const QString& comment,
                                   const QString& path) {
    TProjectData data;
    data.Path = path;
    return addUrl(address, comment, data, {}, false);
}

TDClass* LinkAdder::addUrl(const QString& address, const QString& comment,
                           const std::optional<TProjectData>& projectData, const QString& referer,
                           bool askHistory) {
    if (addingInProgress_) {
        // One add at a time: this one waits for the add that has the user's attention.
        pendingLinks_ << PendingLink{address, comment, referer};
        ui_.bringAddWindowsToFront();
        return nullptr;
    }
    WriteProgramLog(QStringLiteral("AddUrl"));
    const auto settings = CurrentSettings();

    Draft draft;
    draft.comment = percentDecodeText(comment);
    draft.referer = referer;
    // A remembered referer is used only when the add brings none and the address matches exactly;
    // it is then consumed.
    if (draft.referer.isEmpty() && rememberedReferer_ && rememberedReferer_->first == address) {
        draft.referer = rememberedReferer_->second;
        rememberedReferer_.reset();
    }
    // The post data is split off first, so URL decoding touches only the address part and the post
    // data stays as given.
    std::tie(draft.address, draft.postData) = splitPostData(address);
    if (settings->DecodeURLs) {
        draft.address = percentDecodeText(draft.address);
        draft.referer = percentDecodeText(draft.referer);
    }
    draft.data = projectData;

    // Set before any question is asked, so adds that arrive while the user answers are queued
    // instead of running alongside this one.
    addingInProgress_ = true;
    lastAddSucceeded_ = false;
    // The history question is asked only with AutoAdd on and when the caller allows it;
    // AddFromHistory passes false.
    if (!settings->AutoAdd || !askHistory) {
        addFromTemplate(std::move(draft));
    } else {
        const QString checked = draft.address;
        seams_.checkHistory(checked, [this, draft = std::move(draft)](HistoryAnswer answer) {
            switch (answer) {
                case HistoryAnswer::kAdd:
                    // addFromTemplate ends the add itself; the other answers fall through to
                    // endAdd(nullptr). The captured draft is const here, so it is passed as a
                    // copy.
                    return addFromTemplate(draft);
                case HistoryAnswer::kKeepAside:
                    seams_.keepAside({draft.address, draft.comment, draft.referer}, draft.data);
                    break;
                case HistoryAnswer::kDrop:
                    break;
            }
            endAdd(nullptr);
        });
    }
    // Added at once unless a question or a dialog still waits for the user.
    return !addingInProgress_ && lastAddSucceeded_ ? lastAdded_.data() : nullptr;
}

void LinkAdder::addFromTemplate(Draft draft) {
    const auto settings = CurrentSettings();
    // A QPointer, so the dialog callbacks can tell that the job was deleted while the user was
    // looking at them.
    QPointer<TDClass> job = manager_.createJob();
    job->SetURL(draft.address);
    const QString target = draft.data ? draft.data->Path : QString();
    // The name proposed from the address is used when the add names no usable file.
    applyTargetPath(*job, target, proposedFileName(draft.address), false);
    // The category's and the site's folder, unless the add names one; the dialogs that
    // follow propose them.
    const bool folderGiven = QFileInfo(target).isAbsolute();
    seams_.fileIntoCategory(*job, folderGiven);
    seams_.applySiteSettings(*job, folderGiven);

    // There are three routes: the review dialog when AutoAdd is off, the save-as dialog when
    // AutoAddMode is 2, and otherwise finishAdd at once.
    if (!settings->AutoAdd) {
        ui_.reviewNewDownload(*job, [this, job, draft](bool add) {
            // If the job is gone when the dialog closes, the add ends with nothing added.
            if (!job) return endAdd(nullptr);
            if (add) return finishAdd(job, draft);
            job->deleteLater();
            endAdd(nullptr);
        });
        return;
    }
    if (settings->AutoAddMode != 2) return finishAdd(job, draft);

    const QString lastFolder = settings_.ReadSetting(u"LastSaveAsPath");
    // The last save-as folder is proposed only when it is set and still exists; otherwise the
    // folder comes from the category and site settings.
    const QString folder =
        QDir(lastFolder).exists() && !lastFolder.isEmpty() ? withSlash(lastFolder) : job->FFolder;
    ui_.askSaveFileName(folder + job->FName, [this, job, draft](const QString& path) {
        if (!job) return endAdd(nullptr);
        if (path.isEmpty()) {
            job->deleteLater();
            return endAdd(nullptr);
        }
        const QFileInfo chosen(path);
        QString name = chosen.fileName();
        // A typed name without a dot keeps the proposed extension: "report" for "report.pdf"
        // becomes "report.pdf", while "report.txt" stays as typed.
        if (!name.contains(QLatin1Char('.')) && job->FName.contains(QLatin1Char('.')))
            name += job->FName.mid(job->FName.lastIndexOf(QLatin1Char('.')));
        if (name != job->FName) job->flNameChanged = true;
        job->FName = name;
        job->FFolder = withSlash(chosen.absolutePath());
        settings_.WriteSetting(u"LastSaveAsPath", job->FFolder);
        finishAdd(job, draft);
    });
}

void LinkAdder::finishAdd(TDClass* job, const Draft& draft) {
    const auto settings = CurrentSettings();
    // When OverwriteMode is 2 and the name is already taken, UniqueFreeName picks another name in
    // the same folder.
    if (settings->OverwriteMode == 2 && job->NameTaken(job->FName))
        job->FName = UniqueFreeName(job->FFolder, job->FName, job->WorkFileExtension);

    // Credentials travel in the job's fields, never inside its saved address.
    const AddressLogin split = SplitLogin(draft.address);
    // A login found in the address moves into UserName and Password; an address without one leaves
    // the template's login as it is.
    job->SetURL(split.address);
    if (!split.userName.isEmpty()) {
        job->UserName = split.userName;
        job->Password = split.password;
    }
    // The link's own login wins over the template's, an add command's over both.
    applyAddValues(*job, draft.data ? &*draft.data : nullptr, draft.comment, draft.referer,
                   EmptyValues::KeepTemplate);
    QFile::remove(job->IndexFile);
    job->PostData = draft.postData;

    // mayStart is true, so StartAdded decides; endAdd(job) keeps lastAddSucceeded_ as listAdded
    // set it.
    listNew(job, true);
    endAdd(job);
}

void LinkAdder::listNew(TDClass* job, bool mayStart) {
    const auto settings = CurrentSettings();
    // The job is queued only when the queue is in use, AddToQueue is on and the job is not at Do
    // Not Load. It is started only with StartAdded on, when the caller allows it and the job has
    // no schedule.
    listAdded(job,
              settings->UseDownloadQueue && settings->AddToQueue &&
                  job->DownloadPriority() != Priority::kDoNotLoad,
              mayStart && settings->StartAdded && !job->Schedule() ? StartAdded::kIfPossible
                                                                   : StartAdded::kNo);
}

void LinkAdder::listAdded(TDClass* job, bool enqueue, StartAdded start) {
    // Order matters: the job is listed before it is queued, entered in the history or started.
    // lastAdded_ and the success flag are what addUrl and AddNext read back.
    manager_.listJob(job);
    lastAddSucceeded_ = true;
    lastAdded_ = job;
    if (enqueue) manager_.AddToQueue(job);
    seams_.recordInHistory(*job);
    // The queue decides: a job that may not start now starts in its turn.
    if (start == StartAdded::kIfPossible) manager_.StartDClassIfPossible(job);
    if (start == StartAdded::kNow) manager_.StartDClass(job);
}

void LinkAdder::endAdd(TDClass* added) {
    addingInProgress_ = false;
    // A null job marks the add as failed even if an earlier step had set the flag.
    if (!added) lastAddSucceeded_ = false;
    WriteProgramLog(QStringLiteral("/AddUrl"));
    continueQueues();
}

void LinkAdder::continueQueues() {
    // Chosen links go before both queues, one per event-loop turn. A turn that finds an add in
    // progress does nothing; that add's endAdd posts again.
    if (!chosenBatch_.isEmpty()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (addingInProgress_ || chosenBatch_.isEmpty()) return;
                const PendingLink link = chosenBatch_.takeFirst();
                AddUrl(link.address, link.comment, std::nullopt, link.referer);
            },
            Qt::QueuedConnection);
    } else if (!pendingLinks_.isEmpty() || !pendingCommands_.isEmpty()) {
        postAddNext();
    }
}

// Repeats by address and comment are dropped, keeping the first. Each link starts checked when
// allChecked is set or it passes the file-type filter.
void LinkAdder::ParseAddAll(bool allChecked) {
    QList<UserInterface::OfferedLink> offered;
    // A page may hand over tens of thousands of links: repeats are found by hash.
    QSet<std::pair<QString, QString>> seen;
    for (const PendingLink& link : std::as_const(pendingLinks_)) {
        const auto key = std::pair(link.address, link.comment);
        if (seen.contains(key)) continue;
        seen.insert(key);
        offered << UserInterface::OfferedLink{
            link, allChecked || seams_.passesFileTypeFilter(link.address)};
    }
    // All waiting links move into the offer; links the user does not choose are not queued again.
    pendingLinks_.clear();
    if (offered.isEmpty()) {
        ui_.showMessage(withLineBreaks(Msg(71)));
        return;
    }
    ui_.offerLinks(offered, [this](const QList<PendingLink>& chosen) {
        chosenBatch_ << chosen;
        continueQueues();
    });
}

void LinkAdder::AddFromCommand(const HandOffLines& lines) {
    const auto settings = CurrentSettings();
    const bool decode = settings->DecodeURLs;
    const QString comment = percentDecodeText(lines.value(u"Comment"));
    QString address = lines.value(u"URL");
    QString referer = lines.value(u"Referer");
    if (decode) {
        address = percentDecodeText(address);
        referer = percentDecodeText(referer);
    }
    const QString mode = lines.value(u"Mode");
    const auto isMode = [&mode](QStringView name) {
        return mode.compare(name, Qt::CaseInsensitive) == 0;
    };

    TProjectData data;
    data.Path = lines.value(u"Path");
    // A missing, negative or non-numeric Size becomes -1, which also leaves the size out of the
    // status line.
    data.Size = boundedNumber(lines, u"Size", 0, std::numeric_limits<qint64>::max()).value_or(-1);
    // Cookie arrives base64-encoded and is stored decoded. CustomHeaders stays encoded in data;
    // the decoded copy serves only to find Basic credentials.
    data.Cookie = QString::fromUtf8(QByteArray::fromBase64(lines.value(u"Cookie").toLatin1()));
    data.CustomHeaders = lines.value(u"CustomHeaders");
    data.UserName = lines.value(u"UserName");
    data.Password = lines.value(u"Password");
    const QString headers =
        QString::fromUtf8(QByteArray::fromBase64(data.CustomHeaders.toLatin1()));
    // Credentials from an Authorization header are used only when the command has no UserName
    // line.
    if (data.UserName.isEmpty()) {
        if (const auto credentials = basicCredentials(headers)) {
            data.UserName = credentials->first;
            data.Password = credentials->second;
        }
    }
    const std::optional<QDateTime> date = parseLocalDateTime(lines.value(u"Date"));
    if (date) data.FileDate = oleFromDateTime(*date);

    QString fileName = lines.value(u"FileName");
    // Without a FileName line, the name is proposed from the address with any post data removed.
    if (fileName.isEmpty()) fileName = proposedFileName(splitPostData(address).first);
    fileName = safeFileName(withoutForbiddenCharacters(fileName), CurrentSettings()->DefFileName);

    QString status = Msg(108) + QStringLiteral(" '") + fileName + QLatin1Char('\'');
    // Size and date are added to the status only when the command supplied them.
    if (data.Size >= 0)
        status += QStringLiteral(". ") + Msg(109) + QLatin1Char(' ') +
                  QLocale::system().formattedDataSize(data.Size);
    if (date)
        status += QStringLiteral(". ") + Msg(110) + QLatin1Char(' ') +
                  QLocale::system().toString(*date, QLocale::ShortFormat);
    ui_.showStatus(status);

    // DEFAULT mode takes the ordinary path, with the history question and dialogs. The bare file
    // name is a relative Path, so the folder still comes from the category and site settings.
    if (isMode(u"DEFAULT")) {
        if (data.Path.isEmpty()) data.Path = fileName;
        AddUrl(address, comment, data, referer);
        return;
    }

    // A login inside the address is split off as on every other add path; the command's own
    // login fields win.
    const AddressLogin split = SplitLogin(address);
    if (data.UserName.isEmpty()) {
        data.UserName = split.userName;
        data.Password = split.password;
    }
    TDClass* job = manager_.createJob();
    job->SetURL(split.address);
    applyTargetPath(*job, data.Path, fileName, true);
    // Threads must lie in 1..kMaxThreads; "0" or "abc" keeps the template's count.
    job->Threads = static_cast<int>(
        boundedNumber(lines, u"Threads", 1, TDClass::kMaxThreads).value_or(job->Threads));
    // 5 belongs to scheduled jobs; a command cannot schedule.
    job->SetPriority(static_cast<int>(boundedNumber(lines, u"Priority", 0, Priority::kScheduled - 1)
                                          .value_or(job->DownloadPriority())));
    // Any non-negative int is accepted, and flCategorySelected records that the command chose the
    // category.
    if (const auto category =
            boundedNumber(lines, u"Category", 0, std::numeric_limits<int>::max())) {
        job->Category = static_cast<int>(*category);
        job->flCategorySelected = true;
    }
    const bool folderGiven = QFileInfo(data.Path).isAbsolute();
    seams_.fileIntoCategory(*job, folderGiven);
    // Only "TRUE", in any case, sets a flag; "1" or "yes" leave it false.
    const auto flag = [&](QStringView name) {
        return lines.value(name).compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0;
    };
    job->flNameChanged = flag(u"DoNotRename");
    job->flExitWhenDone = flag(u"ExitWhenDone");
    job->flDeleteWhenDone = flag(u"DeleteWhenDone");
    job->flNoDescription = flag(u"NoDescription");
    // The command's values replace the template's, empty ones too; a site's login and
    // connection count come over them.
    applyAddValues(*job, &data, comment, referer, EmptyValues::Replace);
    seams_.applySiteSettings(*job, folderGiven);
    // A job at Do Not Load stays out of the queue, whichever way it was added.
    listAdded(job,
              isMode(u"ADDTOQUEUE") && settings->UseDownloadQueue &&
                  job->DownloadPriority() != Priority::kDoNotLoad,
              isMode(u"START") ? StartAdded::kNow : StartAdded::kNo);
    // A command never sets addingInProgress_, so the next waiting item is posted right away.
    postAddNext();
}

void LinkAdder::rememberReferer(const QString& address, const QString& referer) {
    const auto settings = CurrentSettings();
    // The referer goes straight to the last job only if that job was added without a dialog
    // (AutoAddMode 0), has this exact address and has no referer yet. Otherwise it is kept for the
    // next add, replacing any referer kept earlier.
    if (lastAdded_ && settings->AutoAdd && settings->AutoAddMode == 0 &&
        lastAdded_->URL() == address && lastAdded_->Referer.isEmpty()) {
        lastAdded_->Referer = referer;
        return;
    }
    rememberedReferer_ = std::pair(address, referer);
}

}  // namespace vantrel
