#include "engine/line_break_codec.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(LineBreakCodec, EncodesBreaksAsBytesOneAndTwo) {
    EXPECT_EQ(encodeLineList({}), QString());
    EXPECT_EQ(encodeLineList({"http://a/"}), "http://a/");
    EXPECT_EQ(encodeLineList({"http://a/", "ftp://b/"}), QString("http://a/\x02\x01"
                                                                 "ftp://b/"));
    // A trailing empty line gives the trailing break that older writers put after every line.
    EXPECT_EQ(encodeLineList({"x", ""}), QString("x\x02\x01"));
}

TEST(LineBreakCodec, DecodesEveryFormWritten) {
    const struct {
        const char* what;
        QString value;
        QStringList expected;
    } cases[] = {
        {"empty", "", {}},
        {"one line", "http://a/", {"http://a/"}},
        {"current form",
         QString("a\x02\x01"
                 "b\x02\x01"),
         {"a", "b"}},
        {"lone escaped LF and CR",
         QString("a\x01"
                 "b\x02"
                 "c"),
         {"a", "b", "c"}},
        {"an empty line inside is kept",
         QString("a\x02\x01\x02\x01"
                 "b"),
         {"a", "", "b"}},
        {"older [1]", "a[1]b[1]", {"a", "b"}},
        {"older byte 15 forms", QString("a\x0f\"\x0f!b\x0f!c"), {"a", "b", "c"}},
        {"byte 15 before anything else stays",
         QString("a\x0f"
                 "b"),
         {QString("a\x0f"
                  "b")}},
        {"byte 15 at the end stays", QString("a\x0f"), {QString("a\x0f")}},
        // An address holding "[1]" written in the current form is not cut.
        {"[1] beside current escapes", QString("http://h/a[1].jpg\x02\x01"), {"http://h/a[1].jpg"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeLineList(c.value), c.expected) << c.what;
}

// Written with a trailing break, as the job list does, every list reads back as it was, even a
// single address holding "[1]" or the byte 15.
TEST(LineBreakCodec, RoundTripsWithATrailingBreak) {
    const QStringList lists[] = {{"http://a/"},
                                 {"http://a/", "", "ftp://b/x[1]y"},
                                 {"http://h/a[1].jpg"},
                                 {"\x0f!", "[1]"},
                                 {""}};
    for (const QStringList& list : lists) {
        const QString value = encodeLineList(list + QStringList(QString()));
        EXPECT_FALSE(value.contains(u'\r') || value.contains(u'\n'));
        EXPECT_EQ(decodeLineList(value), list);
    }
}

}  // namespace
}  // namespace vantrel
