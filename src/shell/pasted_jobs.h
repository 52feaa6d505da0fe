#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <vector>

namespace vantrel {

class TDClass;

// Downloads taken back from job clipboard text, the "[object]" records that Copy puts on the
// clipboard. Any program can put such text there, so a pasted download is made safe and new
// before it is listed.
namespace PastedJobs {

// At most this much of the clipboard is read as job text.
constexpr qsizetype kMaxTextBytes = 60000;

// Whether pasted text is job text: it begins with "[object]" in any case.
bool IsJobText(QStringView text);

// The folders the user set up: the default folder and the categories' folders, each ending
// with "/".
struct Folders {
    QString defaultFolder;
    QStringList known;
};

// Makes a download read from pasted text safe and new, keeping its own identifier and index
// path (given by the list): one safe file name (never a path); a folder that is not an
// existing absolute folder becomes the default folder; progress from byte 0; a file and work
// file name that no other listed download (`others`) and no file on disk has; not in the
// Trash Can; added now. Returns whether it may start by itself: only when it is aimed at a
// folder the user set up.
bool MakeSafe(TDClass& job, const Folders& folders, const QList<const TDClass*>& others);

// Reads the downloads of job text into jobs that `create` makes (with their identifiers), each
// made safe. A record the jobs refuse is dropped with the job made for it (`discard`).
struct Pasted {
    TDClass* job;
    bool mayStart;
};
std::vector<Pasted> Read(const QString& text, const Folders& folders,
                         const QList<const TDClass*>& listed,
                         const std::function<TDClass*()>& create,
                         const std::function<void(TDClass*)>& discard);

}  // namespace PastedJobs

}  // namespace vantrel
