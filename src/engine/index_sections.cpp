/*
 * Turns the task sections of an index into the work still to fetch and a received map, and writes
 * such sections back. readTaskSections reads each numbered section through readSection, which
 * refuses unreadable numbers and positions outside the file. It then checks the sections for
 * overlap and against the FILE section's BytesRead, and any failure clears the whole result.
 * advanceOverWritten then moves each section's start to where FirstMissing reports in a written
 * map.
 */
#include "engine/index_sections.h"

#include <algorithm>
#include <optional>

#include "engine/index_file.h"

namespace vantrel {

namespace {

constexpr QStringView kStart = u"Start";
constexpr QStringView kEnd = u"End";
constexpr QStringView kOffset = u"Offset";
constexpr QStringView kWritten = u"Written";

// Symmetric around 0, because Offset values may be negative.
bool inRange(qint64 value) {
    return value >= -kMaxIndexPosition && value <= kMaxIndexPosition;
}

// A number of a task section: nullopt when absent; an error when present but unreadable.
std::optional<qint64> number(const TIndFile& index, const QString& name, QStringView key,
                             QString* error) {
    // An absent key is not an error. A present key must trim to a base-10 number within
    // kMaxIndexPosition, and each failing key overwrites the message of an earlier one.
    if (!index.HasKey(name, key)) return std::nullopt;
    bool ok = false;
    const QString text = index.ReadText(name, key);
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || !inRange(value)) {
        *error = QStringLiteral("[%1] %2 is \"%3\", not a position").arg(name, key, text.left(40));
        return std::nullopt;
    }
    return value;
}

struct ReadSection {
    // The section as it reached the disk; nothing when it is absent.
    std::optional<TaskSection> section;
    // Where its remaining work starts: after what it had written, when that counts.
    qint64 workStart = 0;
    QString error;  // the section is damaged
};

// The section's remaining work, checked against the file: a section that cannot be read, or
// that claims positions outside the file, damages the whole index (what it names as finished
// would otherwise count as received).
ReadSection readSection(const TIndFile& index, const QString& name, qint64 fileLength,
                        bool external, bool trustWritten) {
    ReadSection result;
    QString& error = result.error;
    const auto start = number(index, name, kStart, &error);
    const auto end = number(index, name, kEnd, &error);
    const auto offset = number(index, name, kOffset, &error);
    const auto written = number(index, name, kWritten, &error);
    // All four keys are read before errors are looked at, so the message is that of the last bad
    // key.
    if (!error.isEmpty()) return result;
    // A connection that never existed, or was dropped, left no section.
    if (!start && !end) return result;
    if (!start || !end) {
        error = QStringLiteral("[%1] has %2 but no %3")
                    .arg(name, start ? kStart : kEnd, start ? kEnd : kStart);
        return result;
    }
    // End 0 stands for the file's last byte. An external index's Offset is stored with the
    // opposite sign, so Offset 100 there becomes -100.
    TaskSection section{name, *start, *end == 0 ? fileLength - 1 : *end,
                        external ? -offset.value_or(0) : offset.value_or(0)};
    if (section.start < 0 || section.end < 0) {
        error = QStringLiteral("[%1] Start = %2, End = %3: a position below 0")
                    .arg(name)
                    .arg(*start)
                    .arg(*end);
        return result;
    }
    // Start may equal End + 1, which is a section with nothing left; anything beyond that is
    // refused.
    if (section.start > section.end + 1) {
        error = QStringLiteral("[%1] Start = %2 lies past End + 1 = %3")
                    .arg(name)
                    .arg(section.start)
                    .arg(section.end + 1);
        return result;
    }
    // Work-file positions outside [0, fileLength) do not exist.
    const qint64 first = section.start - section.offset;
    const qint64 last = section.end - section.offset;
    // Section positions minus Offset give work-file positions. With a 1000-byte file, Start 900,
    // End 999 and Offset 100 cover 800 to 899, which passes.
    if (first < 0 || last > fileLength - 1) {
        error = QStringLiteral(
                    "[%1] covers work-file positions %2 to %3 (Offset = %4), outside "
                    "the file of %5 bytes")
                    .arg(name)
                    .arg(first)
                    .arg(last)
                    .arg(section.offset)
                    .arg(fileLength);
        return result;
    }
    // Written may range from Start, when nothing is written, to End + 1, when all is written.
    if (written && (*written < section.start || *written > section.end + 1)) {
        error = QStringLiteral("[%1] Written = %2 lies outside Start = %3 to End + 1 = %4")
                    .arg(name)
                    .arg(*written)
                    .arg(section.start)
                    .arg(section.end + 1);
        return result;
    }
    // Written moves the start only when the caller trusts it; otherwise the section is redone from
    // Start.
    result.workStart = trustWritten && written ? *written : section.start;
    result.section = section;
    return result;
}

}  // namespace

IndexSections readTaskSections(const TIndFile& index, qint64 fileLength, bool external,
                               QStringView prefix, bool trustWritten) {
    IndexSections result;
    // A size of 0 or less, or one above kMaxIndexPosition, leaves no file to check the sections
    // against.
    if (fileLength <= 0 || fileLength > kMaxIndexPosition) {
        result.error = QStringLiteral("[FILE] Size = %1, not a usable file size").arg(fileLength);
        return result;
    }
    // Every failure returns a copy with the error set and no sections or received ranges, so a
    // partial result is never returned.
    const auto fail = [&result](const QString& error) {
        result.error = error;
        result.sections.clear();
        result.received.Clear();
        return result;
    };
    // A separate index file counts its sections; an embedded or new index stores the count in FILE
    // Tasks.
    const qint64 count = index.SectionCount() > 0
                             ? index.SectionCount()
                             : index.ReadNumber(TIndFile::kFileSection, u"Tasks", 0);
    qint64 durableRemaining = 0;  // what the sections still had to fetch, Written aside
    // Sections are read from the highest number down, so result.sections lists them in that order;
    // the count is clamped to kMaxTaskSections.
    for (qint64 n = std::clamp<qint64>(count, 0, kMaxTaskSections) - 1; n >= 0; --n) {
        const ReadSection read = readSection(index, prefix.toString() + QString::number(n),
                                             fileLength, external, trustWritten);
        if (!read.error.isEmpty()) return fail(read.error);
        if (!read.section) continue;
        TaskSection section = *read.section;
        // The length is taken before Written moves the start, so durableRemaining measures the
        // sections as stored, which the BytesRead check below compares against.
        durableRemaining += section.end - section.start + 1;
        section.start = read.workStart;
        if (section.start > section.end) continue;  // finished
        // received first gathers the still-missing ranges at work-file positions and is inverted
        // at the end.
        result.received.Add(section.end - section.start + 1, section.start - section.offset);
        result.sections << section;
    }
    // Two sections never share more than the one byte of an older split (a connection and
    // its helper both fetched it).
    QList<TaskSection> byPosition = result.sections;
    std::sort(byPosition.begin(), byPosition.end(),
              [](const auto& a, const auto& b) { return a.start - a.offset < b.start - b.offset; });
    for (qsizetype i = 1; i < byPosition.size(); ++i) {
        const TaskSection& before = byPosition[i - 1];
        const TaskSection& after = byPosition[i];
        // The overlap is the earlier section's last work-file byte minus the next section's first,
        // plus one. A section ending at 499 followed by one starting at 499 gives 1, which is
        // allowed; followed by one starting at 498 it gives 2, which is refused.
        const qint64 shared = before.end - before.offset - (after.start - after.offset) + 1;
        if (shared > 1)
            return fail(QStringLiteral("[%1] and [%2] overlap: %3 bytes from position %4")
                            .arg(before.name, after.name)
                            .arg(shared)
                            .arg(after.start - after.offset));
    }
    // An index this program wrote says how much its sections leave received.
    if (index.HasKey(TIndFile::kFileSection, u"BootID") &&
        index.HasKey(TIndFile::kFileSection, u"BytesRead")) {
        // BytesRead must equal the file length less the stored section lengths: a 1000-byte file
        // whose sections still cover 400 bytes needs BytesRead 600. An unreadable value reads as
        // -1.
        const qint64 claimed = index.ReadNumber(TIndFile::kFileSection, u"BytesRead", -1);
        if (claimed != fileLength - durableRemaining)
            return fail(QStringLiteral("[FILE] BytesRead = %1, but the sections leave %2 "
                                       "bytes received")
                            .arg(claimed)
                            .arg(fileLength - durableRemaining));
    }
    // Inverted over fileLength, the gathered missing ranges become the received map.
    result.received.Invert(fileLength);
    result.ok = true;
    return result;
}

void advanceOverWritten(IndexSections& read, const TMapClass& written, qint64 fileLength) {
    // Nothing changes for a failed read or an empty written map.
    if (!read.ok || written.isEmpty()) return;
    QList<TaskSection> left;
    TMapClass remaining;
    for (TaskSection section : std::as_const(read.sections)) {
        // The new start is FirstMissing of the section's work-file start, moved back by Offset
        // into section positions and never past End + 1. A section that reaches End + 1 is
        // dropped.
        section.start = std::min(
            section.end + 1, written.FirstMissing(section.start - section.offset) + section.offset);
        if (section.start > section.end) continue;
        // received is rebuilt from the sections that are left, the same way readTaskSections
        // builds it.
        remaining.Add(section.end - section.start + 1, section.start - section.offset);
        left << section;
    }
    remaining.Invert(fileLength);
    read.sections = left;
    read.received = remaining;
}

void writeTaskSection(TIndFile& index, const TaskSection& section, std::optional<qint64> written) {
    // Offset is written as held, with no sign change, and Written only when it is given.
    index.WriteNumber(section.name, kStart, section.start);
    index.WriteNumber(section.name, kEnd, section.end);
    index.WriteNumber(section.name, kOffset, section.offset);
    if (written) index.WriteNumber(section.name, kWritten, *written);
}

}  // namespace vantrel
