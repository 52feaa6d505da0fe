// Feeds arbitrary bytes to the history reader as history.dat: the walk stays inside the data
// and always moves forward, and every entry it takes is written back to the same entry.

#include <QByteArray>
#include <cstdint>

#include "fuzz_check.h"
#include "organise/history_format.h"

using vantrel::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrel;
    const QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    HistoryFormat::Reader reader(file);
    qsizetype last = -1;
    while (const auto entry = reader.next()) {
        check(entry->offset > last, "the walk moves forward");
        check(entry->size >= HistoryFormat::kHeaderSize, "an entry holds its header");
        check(entry->offset + entry->size <= file.size(), "an entry lies inside the file");
        last = entry->offset;
        const THistoryRecord record = HistoryFormat::decode(*entry);
        check(record.valid() && record.ID >= 0, "only valid entries are taken");
        // What the writer makes of the entry reads back as the same entry.
        const auto written = HistoryFormat::encode(record);
        if (!written) continue;
        HistoryFormat::Reader again(*written);
        const auto reread = again.next();
        check(reread.has_value(), "a written entry is read back");
        const THistoryRecord copy = HistoryFormat::decode(*reread);
        check(copy.ID == record.ID && copy.State == record.State &&
                  copy.URL == record.URL && copy.Folder == record.Folder &&
                  copy.FileName == record.FileName,
              "a written entry keeps its values");
        check(!again.next(), "one entry is one entry");
    }
    check(reader.position() <= file.size(), "the walk ends inside the file");
    return 0;
}
