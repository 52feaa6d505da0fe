// Feeds arbitrary bytes to the Category.dat reader, writes what it read and reads that again:
// the second reading gives the same categories.

#include <QByteArray>
#include <cstdint>

#include "engine/new_stream.h"
#include "fuzz_check.h"
#include "organise/category.h"
#include "organise/category_list.h"

using vantrel::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrel;
    const auto first =
        CategoryList::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // The stream is rebuilt as a count of 0 followed by each category's object, and the size check
    // below needs decode to return every one of them despite that count.
    TNewStream stream(TAnStream::Mode::kCreate);
    stream.WriteCount(0);
    for (const auto& category : first)
        stream.WriteObject(*category);
    // Text() holds the bytes just written, decoded exactly as the input was.
    const auto second = CategoryList::decode(stream.Text());
    check(second.size() == first.size(), "every category is read back");
    // Categories are compared by position, so decode must keep the order in which they were
    // written.
    for (size_t i = 0; i < first.size(); ++i) {
        const TCategory& a = *first[i];
        const TCategory& b = *second[i];
        check(a.CatType == b.CatType && a.CatID == b.CatID && a.IconIndex == b.IconIndex,
              "the numbers are kept");
        check(a.CatName == b.CatName && a.Folder == b.Folder && a.Extentions == b.Extentions,
              "the texts are kept");
        check(a.flCheckExt == b.flCheckExt && a.flPathSpecified == b.flPathSpecified,
              "the flags are kept");
    }
    return 0;
}
