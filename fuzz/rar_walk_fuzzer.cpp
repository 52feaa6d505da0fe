// Walks arbitrary bytes as a RAR archive, fetching what the walker asks for as the listing
// does. The walk must end (each step moves strictly forward), every block must lie inside
// the file, and a selection of everything must stay inside it too.

#include <cstddef>
#include <cstdint>

#include "archive/archive_selection.h"
#include "archive/rar_walk.h"
#include "fuzz_check.h"

using namespace vantrel;
using vantrel::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray file(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    RarWalk walker(file.size());
    RarWalk::Step step = walker.advance(file.first(std::min<qsizetype>(64, file.size())), 0);
    ByteRange last{-1, 0};
    while (step == RarWalk::Step::kNeedBytes) {
        const ByteRange want = walker.wanted();
        // A header longer than the probe is asked again, whole: more bytes from the same place.
        check(want.position > last.position ||
                  (want.position == last.position && want.length > last.length),
              "each request starts further on or asks for more");
        check(want.length > 0 && want.end() <= file.size(), "requests stay inside the file");
        last = want;
        step = walker.advance(file.mid(want.position, want.length), want.position);
    }
    qint64 end = 0;
    QList<qsizetype> all;
    for (qsizetype i = 0; i < walker.blocks().size(); ++i) {
        const RarBlock& block = walker.blocks()[i];
        check(block.position >= end, "blocks follow one another");
        check(block.length() > 0 && block.position + block.length() <= file.size(),
              "a block lies inside the file");
        end = block.position + block.length();
        all.append(i);
    }
    const ArchiveSelection selection = ArchiveSelection::forRar(walker.blocks(), all);
    check(selection.rangesLength() <= file.size(), "a selection is never longer than the archive");
    return 0;
}
