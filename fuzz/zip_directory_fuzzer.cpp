// Reads arbitrary bytes as a whole ZIP file, as the listing would: the end record in its tail,
// the ZIP64 records where they point, then the central directory. Whatever it accepts must be
// consistent (every entry inside the data area, none overlapping), and a selection of all of
// it must read back as a ZIP with the same entries.

#include <cstddef>
#include <cstdint>

#include "archive/archive_selection.h"
#include "archive/zip_end_record.h"
#include "fuzz_check.h"

using namespace vantrel;
using vantrel::fuzz::check;

namespace {

std::optional<ZipDirectory> readAll(QByteArrayView file) {
    QString error;
    auto end = ZipEndRecord::find(
        file.last(std::min<qsizetype>(file.size(), ZipEndRecord::kMaxSearch)), file.size());
    if (!end) return std::nullopt;
    if (end->needsZip64()) {
        if (end->locatorPosition() < 0) return std::nullopt;
        const auto at = ZipEndRecord::readLocator(file.sliced(end->locatorPosition()));
        if (!at || *at > file.size() || !end->readZip64Record(file.sliced(*at), *at, &error))
            return std::nullopt;
    }
    const auto place = ZipDirectoryPlace::of(*end, &error);
    if (!place) return std::nullopt;
    check(place->start >= 0 && place->start + place->size <= file.size(),
          "the directory lies inside the file");
    return ZipDirectory::parse(file.sliced(place->start, place->size), *place, &error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto directory = readAll(file);
    if (!directory) return 0;

    QList<qsizetype> all;
    qint64 previousEnd = 0;
    QList<std::pair<qint64, qint64>> spans;
    for (qsizetype i = 0; i < directory->entries.size(); ++i) {
        const ArchiveEntry& e = directory->entries[i].entry;
        check(e.position >= 0 && e.length >= 30 && e.position + e.length <= file.size(),
              "an entry lies inside the file");
        spans.append({e.position, e.length});
        all.append(i);
    }
    std::sort(spans.begin(), spans.end());
    for (const auto& [position, length] : spans) {
        check(position >= previousEnd, "entries do not overlap");
        previousEnd = position + length;
    }

    QString error;
    const auto selection = ArchiveSelection::forZip(*directory, all, {}, 0, &error);
    if (!selection) return 0;
    QByteArray rebuilt;
    for (const ByteRange& r : selection->ranges)
        rebuilt += file.mid(r.position, r.length);
    rebuilt += selection->tail;
    const auto again = readAll(rebuilt);
    check(again.has_value(), "a rebuilt archive reads back");
    check(again->entries.size() == directory->entries.size(), "with every entry");
    return 0;
}
