#pragma once

#include <QString>

namespace vantrel {

class FileOpener;
class RenameLaterQueue;
class TDClass;
struct TDataRec;

// A step of completion that failed; the job then ends with an error instead of "Done".
struct CompletionError {
    enum class Step { kNone, kCut, kUnpack, kRename };
    Step step = Step::kNone;
    QString path;    // the work file
    QString target;  // kRename: where it was to go
    QString reason;  // the system's or the unpacker's plain reason

    explicit operator bool() const { return step != Step::kNone; }
    // The job's error text: a failed cut or unpacking reads as a write error (message 67), a
    // rename as message 42.
    QString text() const;
};

// Everything completion needs from a finished job and the settings.
struct CompletionRequest {
    int uniId = 0;
    QString folder;         // FFolder, ending with "/"
    QString name;           // FName
    QString workExtension;  // empty for a stream, which writes into its target
    // Where the data ends: the finished job's size, or what it received when the size was
    // never known. A file that ends before it (or a negative position) stays as it is.
    qint64 cutAt = -1;
    // FileLength: a finished empty file never got a work file, so none is expected.
    qint64 fileLength = -1;
    bool gzip = false;  // the transfer was compressed
    int overwriteMode = 2;
    bool previewMark = false;  // the archive preview built the file itself
    bool fileDateFromServer = false;
    double fileDateTime = -1;  // FileDateTime
    bool describe = false;     // Descript, and the job's flNoDescription is off
    QString descriptionFileName;
    QString comment;
    QString url;
    bool openWhenDone = false;  // OpenCompleteFile > 0
    QString openCommand;
};

struct CompletionOutcome {
    enum class State {
        kDone,          // the finished file is in place
        kRenameQueued,  // the data is complete but still in the work file: see the queue
        kFailed,        // see `error`; the work file is kept
    };
    State state = State::kDone;
    QString finalName;  // FName from now on: a free name under OverwriteMode 2
    CompletionError error;
    QString descriptionError;  // the description line could not be written (logged)
    QString openError;         // the program to open the file did not start (to show)
};

// Turns the work file of a finished job into the finished file: cuts the index off, unpacks
// a compressed transfer, moves the file to its name (by OverwriteMode), dates it, writes its
// description line and opens it when asked. The history and the list row are the caller's.
class JobCompletion {
public:
    // Free space left on the disk when a compressed transfer is unpacked.
    static constexpr qint64 kUnpackDiskReserve = 32 * 1024 * 1024;

    // The request for a finished job.
    static CompletionRequest requestFor(const TDClass& job, const TDataRec& settings, bool gzip,
                                        bool previewMark);

    // `opener` may be null: nothing is opened.
    explicit JobCompletion(RenameLaterQueue& renameLater, const FileOpener* opener = nullptr);

    CompletionOutcome DClassComplete(const CompletionRequest& request) const;

private:
    RenameLaterQueue& renameLater_;
    const FileOpener* opener_;
};

}  // namespace vantrel
