// Reads arbitrary bytes as a separate index file. Invariants: the lines it gives are index
// lines, the index embeds into a work file and reads back unchanged, and its task sections keep
// the promises of index_checks.h (with the separate file's negated offsets).

#include <cstdint>

#include "index_checks.h"

using namespace vantrel;
using vantrel::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TIndFile index;
    index.LoadSectionedText(QByteArrayView(data, qsizetype(size)));
    check(index.SectionCount() >= 0 && index.SectionCount() <= qsizetype(size) / 2,
          "every section counted has a line");
    for (const QString& line : index.Lines())
        check(line.startsWith(u'[') && line.indexOf(u']') > 0 &&
                  line.indexOf(u'=', line.indexOf(u']')) > 0,
              "a separate index gives only key lines of a section");
    fuzz::checkLines(index);
    fuzz::checkRoundTrip(index);
    fuzz::checkSections(index, true);
    return 0;
}
