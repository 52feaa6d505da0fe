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

bool inRange(qint64 value) {
    return value >= -kMaxIndexPosition && value <= kMaxIndexPosition;
}

// The section's remaining work, or nothing when it has none inside the file.
std::optional<TaskSection> readSection(const TIndFile& index, const QString& name,
                                       qint64 fileLength, bool external, bool trustWritten) {
    TaskSection section{name, index.ReadNumber(name, kStart, -1), index.ReadNumber(name, kEnd, -1),
                        index.ReadNumber(name, kOffset, 0)};
    if (trustWritten) section.start = std::max(section.start, index.ReadNumber(name, kWritten, -1));
    if (!inRange(section.start) || !inRange(section.end) || !inRange(section.offset))
        return std::nullopt;
    if (external) section.offset = -section.offset;

    if (section.end == 0) section.end = fileLength - 1;
    if (section.end < 0) section.end = 0;
    if (section.start < 0 || section.start > section.end) return std::nullopt;

    // Work-file positions outside [0, fileLength) do not exist: what lies there is not work.
    const qint64 lastInFile = fileLength - 1 + section.offset;
    if (section.end < section.offset || section.start > lastInFile) return std::nullopt;
    section.start = std::max(section.start, section.offset);
    section.end = std::min(section.end, lastInFile);
    return section;
}

}  // namespace

IndexSections readTaskSections(const TIndFile& index, qint64 fileLength, bool external,
                               QStringView prefix, bool trustWritten) {
    IndexSections result;
    if (fileLength <= 0 || fileLength > kMaxIndexPosition) {
        result.error = QStringLiteral("The index gives no usable file size.");
        return result;
    }
    result.ok = true;
    const qint64 count = index.SectionCount() > 0
                             ? index.SectionCount()
                             : index.ReadNumber(TIndFile::kFileSection, u"Tasks", 0);
    for (qint64 n = std::clamp<qint64>(count, 0, kMaxTaskSections) - 1; n >= 0; --n) {
        const auto section = readSection(index, prefix.toString() + QString::number(n), fileLength,
                                         external, trustWritten);
        if (!section) continue;
        const qint64 length = section->end - section->start + 1;
        result.received.Add(length, section->start - section->offset);
        result.sections << *section;
    }
    result.received.Invert(fileLength);
    return result;
}

void writeTaskSection(TIndFile& index, const TaskSection& section, std::optional<qint64> written) {
    index.WriteNumber(section.name, kStart, section.start);
    index.WriteNumber(section.name, kEnd, section.end);
    index.WriteNumber(section.name, kOffset, section.offset);
    if (written) index.WriteNumber(section.name, kWritten, *written);
}

}  // namespace vantrel
