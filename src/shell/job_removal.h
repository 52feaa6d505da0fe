#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vantrel {

class TDClass;

// What "Delete" and "Restart from beginning" do to a download and to its files, decided
// from the jobs alone so that the window only asks and calls.
namespace JobRemoval {

enum class Kind {
    kToTrash,    // plain Delete of downloads not in the Trash Can: they stay listed there
    kFromTrash,  // Delete in the Trash Can: the downloads go for good
    kWithFiles,  // Shift+Delete: the downloads go for good with their downloaded files
};

struct Question {
    QString text;  // empty: nothing to ask
    int item = 0;  // the confirmation item that may answer by itself
};

// The kind of a Delete of `selected` (all in the Trash Can or not) with Shift held or not.
Kind kindOf(const QList<const TDClass*>& selected, bool shift);

// The question before a Delete. The downloaded files go only under the item "When deleting
// downloaded file from disk" (5), never under an answer remembered for moving downloads to
// the Trash Can. A single complete download is moved without asking while `clear` (Clear)
// is on.
Question question(Kind kind, const QList<const TDClass*>& selected, bool clear);

// The files a download removed for good leaves behind to delete. Its work file goes when the
// download is not complete, unless another listed download works on the same file; the
// separate index always; the finished file (with its description line) only with kWithFiles
// and only when this download completed it.
struct Files {
    QStringList paths;
    bool descriptionLine = false;
};
Files filesOf(const TDClass& job, Kind kind, const QList<const TDClass*>& others);

// Restart from the beginning: the question (only for a complete download, item 4) and the
// files it deletes — the work file and the index, and the target only when this download
// completed it (a file of that name that it never finished belongs to someone else).
Question restartQuestion(const TDClass& job);
QStringList restartFiles(const TDClass& job, const QList<const TDClass*>& others);

// Forgets what a download received, for a fresh start from byte 0: sizes not known, no bytes,
// not complete, an empty map.
void resetProgress(TDClass& job);

// Deletes `paths`; the ones that could not be deleted, each with the system's reason.
QStringList deleteFiles(const QStringList& paths);

}  // namespace JobRemoval

}  // namespace vantrel
