/*
 * Performs the blocking work on the history file: reading every entry, appending one, finding
 * entries by address prefix, and rewriting the file with gathered changes. Each reader loads the
 * whole file through readFileBounded, capped at kMaxFileBytes, and walks it with
 * HistoryFormat::Reader, which yields only entries that pass its checks. Changes collects updates,
 * deletes and a cut date. merge folds later batches into earlier ones, and rewrite applies the
 * result in one pass before replacing the file through a temporary one.
 */
#include "organise/history_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "organise/history_format.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"
#include "platform/system_io.h"

namespace vantrel::HistoryFile {

namespace {

constexpr int kFileMode = 0600;

// Replaces everything after the last dot of the file name: /data/history.dat becomes
// /data/history.bak or /data/history.$$$.
QString replacingSuffix(const QString& path, QStringView suffix) {
    const QFileInfo info(path);
    return info.path() + QLatin1Char('/') + info.completeBaseName() + suffix.toString();
}

// Compares bytes through qstrnicmp; a text shorter than the prefix never matches.
bool startsWithIgnoringCase(QByteArrayView text, QByteArrayView prefix) {
    return text.size() >= prefix.size() &&
           qstrnicmp(text.constData(), prefix.constData(), prefix.size()) == 0;
}

}  // namespace

QString backupPath(const QString& path) {
    return replacingSuffix(path, u".bak");
}

QString temporaryPath(const QString& path) {
    return replacingSuffix(path, u".$$$");
}

ReadResult readAll(const QString& path) {
    ReadResult result;
    const BoundedFile file = readFileBounded(path, kMaxFileBytes);
    switch (file.status) {
        case BoundedFile::Status::kMissing:
            result.status = ReadResult::Status::kMissing;
            return result;
        case BoundedFile::Status::kTooLarge:
            result.status = ReadResult::Status::kFailed;
            result.error = path + QStringLiteral(": the file is too large");
            return result;
        case BoundedFile::Status::kFailed:
            result.status = ReadResult::Status::kFailed;
            result.error = file.error;
            return result;
        case BoundedFile::Status::kRead:
            break;
    }
    HistoryFormat::Reader reader(file.contents);
    // Only bytes of entries the reader returns are counted, so skipped entries and bytes left
    // after lost framing both make the total fall short and mark the result damaged.
    qsizetype takenBytes = 0;
    while (const auto entry = reader.next()) {
        result.records.push_back(HistoryFormat::decode(*entry));
        takenBytes += entry->size;
    }
    result.damaged = takenBytes != file.contents.size();
    return result;
}

bool append(const QString& path, const QByteArray& entry, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    const RegularFile opened =
        openRegularFile(path, O_WRONLY | O_APPEND, Creation::kCreateWhenMissing, kFileMode);
    if (!opened.ok()) {
        if (error) *error = opened.reason;
        return false;
    }
    const int fd = opened.fd;
    UniqueFd file(fd);
    // The size before the write is the point to cut back to; when fstat fails, no cut is tried.
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    if (writeAll(fd, entry.constData(), entry.size()) && file.close()) return true;
    // errno is saved at once, because truncate below may overwrite it.
    const int err = errno;
    if (sized) {
        // The descriptor may be closed already: cut through the path.
        [[maybe_unused]] const int ignored = ::truncate(native.constData(), before.st_size);
    }
    if (error) *error = systemErrorText(err);
    return false;
}

QList<THistoryRecord> findForAddress(const QString& path, const QString& address) {
    QList<THistoryRecord> found;
    const QByteArray prefix = address.toUtf8();
    // An empty address matches nothing rather than every entry.
    if (prefix.isEmpty()) return found;
    const BoundedFile file = readFileBounded(path, kMaxFileBytes);
    // Any failure to read gives an empty list with no error, the same as finding no match.
    if (file.status != BoundedFile::Status::kRead) return found;
    HistoryFormat::Reader reader(file.contents);
    while (const auto entry = reader.next())
        if (startsWithIgnoringCase(entry->url, prefix)) found << HistoryFormat::decode(*entry);
    return found;
}

void Changes::merge(const Changes& later) {
    // An ID already updated gets the later fields on top through applyUpdate, so an earlier size
    // and a later name both survive; a new ID is taken as it is.
    for (auto it = later.updates.cbegin(); it != later.updates.cend(); ++it) {
        const auto mine = updates.find(it.key());
        if (mine == updates.end())
            updates.insert(it.key(), it.value());
        else
            applyUpdate(*mine, it.value());
    }
    deletes.unite(later.deletes);
    // A later cut date replaces the earlier one; a batch without a cut date keeps the earlier one.
    if (later.keepFrom) keepFrom = later.keepFrom;
}

void applyUpdate(THistoryRecord& record, const THistoryRecord& update) {
    // Empty texts and zero numbers mean "unchanged", so an update can never clear a field or set
    // it to 0.
    if (!update.URL.isEmpty()) record.URL = update.URL;
    if (!update.Comment.isEmpty()) record.Comment = update.Comment;
    if (!update.Folder.isEmpty()) record.Folder = update.Folder;
    if (!update.FileName.isEmpty()) record.FileName = update.FileName;
    if (update.Date != 0) record.Date = update.Date;
    if (update.AverageSpeed != 0) record.AverageSpeed = update.AverageSpeed;
    if (update.State != 0) record.State = update.State;
    if (update.FileSize != 0) record.FileSize = update.FileSize;
}

bool rewrite(const QString& path, const Changes& changes, QString* error,
             const std::function<void(RewriteStep)>& onStep) {
    const BoundedFile file = readFileBounded(path, kMaxFileBytes);
    // A missing file counts as success and is not created.
    if (file.status == BoundedFile::Status::kMissing) return true;
    if (file.status != BoundedFile::Status::kRead) {
        if (error)
            *error = file.status == BoundedFile::Status::kTooLarge
                         ? path + QStringLiteral(": the file is too large")
                         : file.error;
        return false;
    }

    QByteArray rewritten;
    rewritten.reserve(file.contents.size());
    HistoryFormat::Reader reader(file.contents);
    while (const auto entry = reader.next()) {
        // Deletes are checked first, so a deleted entry is dropped even when it also has an
        // update.
        if (changes.deletes.contains(entry->ID)) continue;
        // The cut also drops entries with no file name, whatever their date.
        if (changes.keepFrom && (entry->Date < *changes.keepFrom || entry->fileName.isEmpty()))
            continue;
        const auto update = changes.updates.constFind(entry->ID);
        if (update != changes.updates.cend()) {
            THistoryRecord record = HistoryFormat::decode(*entry);
            applyUpdate(record, *update);
            // An updated entry that no longer encodes keeps its old bytes unchanged.
            if (const auto bytes = HistoryFormat::encode(record)) {
                rewritten += *bytes;
                continue;
            }
        }
        // Entries the reader skipped, and bytes after lost framing, are not copied, so a rewrite
        // also leaves out damaged parts.
        rewritten += entry->bytes(file.contents);
    }

    // The copy is a courtesy for the user: the new file does not depend on it.
    writeFileAtomically(backupPath(path), file.contents, kFileMode);
    // onStep runs after the backup and again after the replacement, so a caller can stop between
    // the steps.
    if (onStep) onStep(RewriteStep::kBackupWritten);
    QString reason;
    // Only this replacement decides success; a failed backup copy does not.
    if (!replaceFileThrough(path, temporaryPath(path), rewritten, kFileMode, &reason)) {
        if (error) *error = reason;
        return false;
    }
    if (onStep) onStep(RewriteStep::kReplaced);
    return true;
}

}  // namespace vantrel::HistoryFile
