#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "organise/history_record.h"

namespace vantrel {

// The file work on history.dat, blocking: reading it, appending an entry, and rewriting it
// with changes. Only the history's serial worker calls these, so no two of them ever overlap.
//
// A rewrite never moves or deletes history.dat before the new file has its name: it keeps
// the old file as history.bak (a copy), writes the new one as history.$$$, flushes it to
// disk and renames it over history.dat. A crash at any moment leaves the old or the new file.
namespace HistoryFile {

// Larger files are not read: a hundred thousand entries take about 20 MiB.
constexpr qint64 kMaxFileBytes = 512LL * 1024 * 1024;

struct ReadResult {
    enum class Status { kRead, kMissing, kFailed };
    Status status = Status::kRead;
    std::vector<THistoryRecord> records;  // the valid entries in file order
    bool damaged = false;                 // entries were passed over, or the file was cut
    QString error;                        // kFailed: why
};
ReadResult readAll(const QString& path);

// Appends the bytes of one entry in one write. When the write fails part-way the file is cut
// back to where it was, so no half entry stays to break the entries that follow.
bool append(const QString& path, const QByteArray& entry, QString* error);

// The entries whose address begins with `address` (letters compared without regard to case),
// read from the file.
QList<THistoryRecord> findForAddress(const QString& path, const QString& address);

// What a rewrite changes. An update takes the non-empty texts, and the date, speed, state and
// size when they are not 0, of its record.
struct Changes {
    QHash<int, THistoryRecord> updates;  // by ID
    QSet<int> deletes;                   // IDs
    // Cut to the period: only entries dated at or after this (and with a file name) stay.
    std::optional<double> keepFrom;

    bool isEmpty() const { return updates.isEmpty() && deletes.isEmpty() && !keepFrom; }
    // `later` on top of these.
    void merge(const Changes& later);
};
// Applies `changes` to one record, as a rewrite does.
void applyUpdate(THistoryRecord& record, const THistoryRecord& update);

// Points where a test may stop the rewrite (to kill the process there).
enum class RewriteStep { kBackupWritten, kReplaced };

// Rewrites the file with `changes`; a missing file is left missing. False (with the reason)
// when the file cannot be read or the new one cannot be written; history.dat is then as it
// was.
bool rewrite(const QString& path, const Changes& changes, QString* error,
             const std::function<void(RewriteStep)>& onStep = {});

QString backupPath(const QString& path);
QString temporaryPath(const QString& path);

}  // namespace HistoryFile

}  // namespace vantrel
