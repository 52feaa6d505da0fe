/*
 * Tests how a proposed, possibly hostile name becomes one plain file name. Only the last path
 * component survives, and blanks and leading dots are stripped. Control, direction-override and
 * unpaired surrogate characters become underscores, and long names are cut to a UTF-8 byte limit.
 * A fallback name, under the same rules, is used when nothing is left, and a name already made
 * passes through unchanged.
 */
#include "common/safe_file_name.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

// Only the last component after '/' or '\' is kept, and "." and ".." components are passed over,
// so "name/.." gives "name". Leading dots and blanks go, but dots inside or at the end stay, as in
// "a..b.". ':', '*' and '?' are kept.
TEST(SafeFileName, MakesOneNameInsideTheFolder) {
    const struct {
        const char16_t* proposed;
        const char16_t* name;
    } cases[] = {
        {u"report.pdf", u"report.pdf"},
        {u"  a b.txt \t", u"a b.txt"},
        {u"dir/sub/file.zip", u"file.zip"},
        {u"/etc/passwd", u"passwd"},
        {u"../../x", u"x"},
        {u"..\\..\\x.exe", u"x.exe"},
        {u"C:\\Users\\me\\report.doc", u"report.doc"},
        {u"name/", u"name"},
        {u"name/..", u"name"},
        {u"keep/./ /", u"keep"},
        {u".bashrc", u"bashrc"},
        {u". . .hidden", u"hidden"},
        {u"a..b.", u"a..b."},
        {u"tab\there", u"tab_here"},
        {u"line\r\nbreak", u"line__break"},
        {u"c1\u0085\u009Fx", u"c1__x"},
        {u"del\u007F", u"del_"},
        {u"invoice\u202Efdp.exe", u"invoice_fdp.exe"},
        {u"\u2067x\u2069", u"_x_"},
        {u"\u00e4\u6f22\U0001F600.txt", u"\u00e4\u6f22\U0001F600.txt"},
        {u"a:b*c?.txt", u"a:b*c?.txt"},
    };
    for (const auto& c : cases) {
        const QString proposed = QString::fromUtf16(c.proposed);
        EXPECT_EQ(safeFileName(proposed), QString::fromUtf16(c.name)) << proposed.toStdString();
    }
    // The explicit length of 3 keeps the NUL inside the string, where it becomes an underscore
    // like other control characters.
    EXPECT_EQ(safeFileName(QString::fromUtf16(u"a\0b", 3)), "a_b");
}

TEST(SafeFileName, UnpairedSurrogatesBecomeUnderscores) {
    const char16_t text[] = {u'a', 0xD800, u'b', 0xDC00, u'c', 0xD83D, 0xDE00};
    // 0xD800 and 0xDC00 each stand alone and become underscores; the last two units form a valid
    // pair and are kept as one character.
    EXPECT_EQ(safeFileName(QStringView(text, 7)), QString::fromUtf16(u"a_b_c\U0001F600"));
}

TEST(SafeFileName, FallsBackWhenNothingUsableIsLeft) {
    for (const char* proposed : {"", " ", ".", "..", "...", "/", "\\", "../..", " / . /", "\t"}) {
        EXPECT_EQ(safeFileName(QString::fromLatin1(proposed), u"download.dat"), "download.dat")
            << proposed;
        // Without a fallback, an empty name comes back.
        EXPECT_EQ(safeFileName(QString::fromLatin1(proposed)), "") << proposed;
    }
    // The fallback obeys the same rules.
    EXPECT_EQ(safeFileName(u"..", u"../.profile"), "profile");
    EXPECT_EQ(safeFileName(u"..", u".."), "");
}

// In these cases only a short last suffix counts as the extension, so ".tar.gz" keeps just ".gz".
// A dot followed by 300 letters is not an extension, and that name is cut at its end.
TEST(SafeFileName, CutsLongNamesInTheStemKeepingTheExtension) {
    const struct {
        QString proposed;
        const char16_t* start;
        const char16_t* extension;
    } cases[] = {
        {QString(300, u'a') + QStringLiteral(".zip"), u"aaaa", u".zip"},
        {QString(200, u'\u00e9') + QStringLiteral(".tar.gz"), u"\u00e9\u00e9", u".gz"},
        {QString(100, u'\u6f22') + QStringLiteral(".mp4"), u"\u6f22\u6f22", u".mp4"},
        // Four bytes each: a pair is never split.
        {QString::fromUtf16(u"\U0001F600").repeated(80) + QStringLiteral(".png"), u"\U0001F600",
         u".png"},
        // A "dot" deep in a long title is not an extension.
        {QStringLiteral("x.") + QString(300, u'b'), u"x.bbb", u"bbbb"},
    };
    for (const auto& c : cases) {
        const QString name = safeFileName(c.proposed);
        SCOPED_TRACE(name.toStdString());
        EXPECT_LE(name.toUtf8().size(), kMaxFileNameBytes);
        // The cut stops within four bytes of the limit, the length of the longest UTF-8 character,
        // so no character is ever split.
        EXPECT_GT(name.toUtf8().size(), kMaxFileNameBytes - 4);
        EXPECT_TRUE(name.startsWith(QString::fromUtf16(c.start)));
        EXPECT_TRUE(name.endsWith(QString::fromUtf16(c.extension)));
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);  // valid UTF-16 throughout
    }
    // A name of exactly the byte limit is left as it is.
    const QString fits = QString(kMaxFileNameBytes - 4, u'n') + QStringLiteral(".bin");
    EXPECT_EQ(safeFileName(fits), fits);
    // No blank is left at the end of a cut stem.
    EXPECT_EQ(safeFileName(QString(233, u'w') + QStringLiteral("     ") + QString(20, u'x') +
                           QStringLiteral(".bin")),
              QString(233, u'w') + QStringLiteral(".bin"));
}

TEST(SafeFileName, ItsResultIsSafeAndStable) {
    for (const QString& proposed :
         {QStringLiteral("../a"), QStringLiteral(" .x. "), QString(400, u'.') + QStringLiteral("y"),
          QString::fromUtf16(u"\u202E") + QString(300, u'z') + QStringLiteral(".exe"),
          QStringLiteral("ok.txt")}) {
        const QString name = safeFileName(proposed);
        EXPECT_TRUE(isSafeFileName(name)) << name.toStdString();
        // Running the result through again must change nothing.
        EXPECT_EQ(safeFileName(name), name);
    }
    for (const char* unsafe : {"", ".x", "a/b", "a\\b", " a", "a ", "a\nb", ".."})
        EXPECT_FALSE(isSafeFileName(QString::fromLatin1(unsafe))) << unsafe;
}

}  // namespace
}  // namespace vantrel
