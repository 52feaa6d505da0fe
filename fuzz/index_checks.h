#pragma once

// Promises of the work-file index, shared by the fuzzers that read indexes from arbitrary
// bytes. A broken promise aborts, so that the fuzzer keeps the input.

#include <QBuffer>

#include "engine/index_file.h"
#include "engine/index_sections.h"
#include "engine/work_file_layout.h"
#include "fuzz_check.h"

namespace vantrel::fuzz {

// Lines hold no break and no zero byte, and those of section FILE come first.
inline void checkLines(const TIndFile& index) {
    bool otherSeen = false;
    for (const QString& line : index.Lines()) {
        check(!line.isEmpty() && !line.contains(u'\r') && !line.contains(u'\n') &&
                  !line.contains(QChar(0)),
              "a line is one non-empty line without a zero byte");
        const bool fileLine = line.startsWith(u"[FILE]");
        check(!(fileLine && otherSeen), "the lines of section FILE come first");
        check(!line.startsWith(u"[FILE]Check=", Qt::CaseInsensitive), "no check line is kept");
        otherSeen = otherSeen || !fileLine;
    }
}

// Embedded in a work file and read back, an index is the same index.
inline void checkRoundTrip(const TIndFile& index) {
    const QByteArray text = index.EmbeddedText();
    if (text.size() > TIndFile::kMaxTextBytes) return;
    QBuffer file;
    file.setData(QByteArray(100, 'd') + WorkFileLayout::encodeIndexArea(text, 100, 0));
    file.open(QIODevice::ReadOnly);
    const WorkFileLayout::EmbeddedIndex read =
        WorkFileLayout::readEmbeddedIndex(WorkFileLayout::readerOf(file), file.size());
    if (!text.startsWith("[FILE]")) {
        // Only an index without section FILE is refused: its text cannot begin with it.
        check(index.Lines().isEmpty() || !index.Lines().first().startsWith(u"[FILE]"),
              "an index with section FILE embeds with it first");
        check(read.area.status == WorkFileLayout::AreaStatus::kInvalid,
              "an index text without FILE is refused");
        return;
    }
    check(read.area.found(), "an embedded index reads back");
    check(read.area.dataEnd == 100 && read.area.size == file.size() - 100,
          "the trailer gives the data end written");
    check(read.index.Lines() == index.Lines(), "an embedded index reads back unchanged");
}

// An index taken has its task sections in the file, and every byte of the file is either
// received or still to fetch; one not taken says why and carries nothing.
inline void checkSections(const TIndFile& index, bool external) {
    const qint64 length = index.ReadNumber(u"FILE", u"Size", -1);
    const IndexSections read = readTaskSections(index, length, external, u"HTTP");
    if (!read.ok) {
        check(read.sections.isEmpty() && read.received.isEmpty(), "a refusal carries nothing");
        check(!read.error.isEmpty(), "a refusal says why");
        return;
    }
    check(read.sections.size() <= kMaxTaskSections, "the sections are bounded");
    TMapClass remaining;
    for (const TaskSection& section : read.sections) {
        check(section.start <= section.end, "a section is not empty");
        check(section.start - section.offset >= 0 && section.end - section.offset < length,
              "a section lies in the file");
        remaining.Add(section.end - section.start + 1, section.start - section.offset);
    }
    check(read.received.Total() + remaining.Total() == length,
          "every byte is either received or still to fetch");
    qint64 previousEnd = -1;
    for (const TMapItem& item : read.received.Items()) {
        check(item.first > previousEnd && item.first < item.end && item.end <= length,
              "received ranges are sorted, apart and in the file");
        check(remaining.Classify(item.first, item.end - 1) == TMapClass::kNone,
              "a received range is not still to fetch");
        previousEnd = item.end;
    }
}

}  // namespace vantrel::fuzz
