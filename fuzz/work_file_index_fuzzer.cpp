// Reads arbitrary bytes as a work file: its trailer, the index behind the data end and the task
// sections of that index, and the pieces recorded behind it. Invariants: reads stay inside the file
// and within the longest index text, an accepted trailer leaves an index area inside the file, and
// an accepted index keeps the promises of index_checks.h.

#include <cstdint>
#include <cstring>

#include "index_checks.h"

using namespace vantrel;
using vantrel::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto fileSize = qint64(size);
    qint64 bytesRead = 0;
    const WorkFileLayout::ReadAt reader = [&](qint64 position, char* out, qint64 length) {
        check(position >= 0 && length >= 0 && position + length <= fileSize,
              "reads stay inside the file");
        std::memcpy(out, data + position, size_t(length));
        bytesRead += length;
        return length;
    };

    const WorkFileLayout::EmbeddedIndex read = WorkFileLayout::readEmbeddedIndex(reader, fileSize);
    check(bytesRead <= WorkFileLayout::kTrailerSize + TIndFile::kMaxTextBytes + 1,
          "no more is read than the trailer and the longest text");
    if (read.area.status == WorkFileLayout::AreaStatus::kNoTrailer) return 0;
    check(read.area.status != WorkFileLayout::AreaStatus::kReadError, "memory does not fail");
    if (!read.area.found()) {
        check(read.index.isEmpty(), "a refused index is empty");
        check(!read.area.error.isEmpty(), "a refusal says why");
        return 0;
    }
    check(read.area.dataEnd >= 0 &&
              read.area.size - WorkFileLayout::kTrailerSize > WorkFileLayout::kMinTextRoom &&
              read.area.dataEnd + read.area.size == fileSize,
          "an accepted trailer leaves an index area in the file");
    fuzz::checkLines(read.index);
    fuzz::checkRoundTrip(read.index);
    fuzz::checkSections(read.index, false);
    for (const auto& [first, end] : WorkFileLayout::readWrittenPieces(reader, read))
        check(first >= 0 && first < end && end <= read.area.dataEnd,
              "a recorded piece lies in the data");
    return 0;
}
