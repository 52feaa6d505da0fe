#pragma once

#include <QString>
#include <QtGlobal>

namespace vantrel {

// One download remembered in history.dat: made when the download is added, updated when it
// completes.
struct THistoryRecord {
    // Bits of State.
    static constexpr quint8 kAdded = 1;
    static constexpr quint8 kResumable = 2;
    static constexpr quint8 kCompleted = 4;
    // What completion writes.
    static constexpr quint8 kCompletedResumable = kCompleted | kResumable;
    static constexpr quint8 kCompletedOnly = kCompleted | kAdded;

    int ID = 0;             // the job's UniID; never negative on disk
    double Date = 0;        // when the job was added (days since 1899-12-30, local time)
    double AverageSpeed = 0;  // bytes per second; 0 unknown
    quint8 State = kAdded;  // 1 to 6
    qint64 FileSize = -1;   // -1 (or 0) unknown; sizes beyond 32 bits are stored as unknown
    QString URL;
    QString Comment;
    QString Folder;  // ends with "/"
    QString FileName;

    bool valid() const { return State >= 1 && State <= 6; }
    bool completed() const { return State & kCompleted; }
    bool resumable() const { return State & kResumable; }
    QString path() const { return Folder + FileName; }
};

}  // namespace vantrel
