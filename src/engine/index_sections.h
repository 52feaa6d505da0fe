#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "engine/download_map.h"

namespace vantrel {

class TIndFile;

// One connection's remaining work as the index records it: positions in the remote file, the
// work-file position being the remote position minus the offset.
struct TaskSection {
    QString name;
    qint64 start = 0;  // the first position not yet received (the connection's RegetPos)
    qint64 end = 0;    // the last position of the section (its RegetTo)
    qint64 offset = 0;

    friend bool operator==(const TaskSection&, const TaskSection&) = default;
};

struct IndexSections {
    bool ok = false;
    QString error;
    // The sections with work left, in the order read: from the highest number down.
    QList<TaskSection> sections;
    TMapClass received;  // everything in [0, file length) that no section still has to fetch
};

// Upper bound of the task sections read from an index; a job never has more than 64
// connections, and a damaged count must not make the reader walk billions of names.
inline constexpr int kMaxTaskSections = 1024;
// Sizes, positions and offsets beyond this are taken as damage. It is far beyond any file and
// keeps every sum and difference of them within 64 bits.
inline constexpr qint64 kMaxIndexPosition = qint64(1) << 52;

// The task sections of an index (named prefix + number, the prefix being the connection
// prefix of the scheme of its [FILE]URL) for a file of `fileLength` bytes. The count is the
// index's section count when it was read from a separate index file, else its [FILE]Tasks.
// A section whose End is 0 runs to the end of the file; one whose Start is End + 1 is
// finished; the separate index file stores offsets with the opposite sign (`external`). With
// `trustWritten` (the machine has not restarted since the index was written) a section
// starts after what it had written to the file, not only after what reached the disk.
//
// Every byte no section names counts as received, so a damaged index must not be taken: it
// is refused (ok false, `error` naming the field, the value found and what it should be) when
// the size is not usable, a section cannot be read or has only one of Start and End, starts
// past End + 1, reaches outside the file, has a Written outside its range, shares more than
// the one byte of an older split with another, or when an index of this program claims a
// BytesRead other than what its sections leave.
IndexSections readTaskSections(const TIndFile& index, qint64 fileLength, bool external,
                               QStringView prefix, bool trustWritten = false);

// Moves each section's start past what `written` (work-file ranges) holds from there on: the
// pieces written after the index was. Sections left with nothing are dropped and `received`
// is made again.
void advanceOverWritten(IndexSections& read, const TMapClass& written, qint64 fileLength);

// Writes a task section as readTaskSections reads it, with `written` (how far the connection
// had written to the file, beyond what reached the disk) when known.
void writeTaskSection(TIndFile& index, const TaskSection& section,
                      std::optional<qint64> written = std::nullopt);

}  // namespace vantrel
