#include "engine/content_disposition.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(ContentDisposition, ProposesOneNameInsideTheTargetFolder) {
    const struct {
        const char* value;
        const char* name;
    } cases[] = {
        {"attachment; filename=\"report.pdf\"", "report.pdf"},
        {"attachment; FILENAME = report.pdf ;", "report.pdf"},
        {"inline", ""},
        {"attachment; filename=\"\"", ""},
        // The extended form is UTF-8 and wins wherever it stands.
        {"attachment; filename=\"plain.txt\"; filename*=UTF-8''%C3%A9t%C3%A9.txt", "été.txt"},
        {"attachment; filename*=utf-8'en'na%20me.txt", "na me.txt"},
        {"attachment; filename*=ISO-8859-1''%FCber.txt; filename=y.txt", "über.txt"},
        {"attachment; filename*=KOI8-R''x.txt; filename=y.txt", "y.txt"},
        {"attachment; filename*=UTF-8''%E2%82%AC.txt", "€.txt"},
        {"attachment; filename=\"plain.txt\"; filename*=UTF-8''%E2%82%AC.txt", "€.txt"},
        // Quoted strings keep their escaped quotes, and a ";" inside them.
        {"attachment; filename=\"a\\\"b\\\".txt\"", "a\"b\".txt"},
        {"attachment; filename=\"a;b.txt\"; size=3", "a;b.txt"},
        // Raw bytes: UTF-8 where they are UTF-8, else Latin-1.
        {"attachment; filename=\"\xC3\xBC"
         "ber.txt\"",
         "über.txt"},
        {"attachment; filename=\"\xFC"
         "ber.txt\"",
         "über.txt"},
        // A server never picks the folder.
        {"attachment; filename=\"../../x\"", "x"},
        {"attachment; filename=\"/etc/x\"", "x"},
        {"attachment; filename=\"a/b\"", "b"},
        {"attachment; filename=\"..\\\\..\\\\evil.exe\"", "evil.exe"},
        {"attachment; filename*=UTF-8''..%2F..%2Fx", "x"},
        {"attachment; filename=\".hidden\"", "hidden"},
        {"attachment; filename=\"a%0Ab\"", "a%0Ab"},  // the plain form is not decoded
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContentDispositionFileName(c.value), QString::fromUtf8(c.name)) << c.value;
}

}  // namespace
}  // namespace vantrel
