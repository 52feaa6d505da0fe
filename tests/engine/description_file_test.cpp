#include "engine/description_file.h"

#include <gtest/gtest.h>

#include <QFile>

#include "support/temp_home.h"

namespace vantrel {
namespace {

TEST(DescriptionFile, LineLayout) {
    const struct {
        const char* name;
        const char* comment;
        const char* url;
        const char* expected;
    } cases[] = {
        {"a.zip", "Tools", "http://h/a.zip", "a.zip        Tools [http://h/a.zip]"},
        {"a.zip", "", "http://h/a.zip", "a.zip        [http://h/a.zip]"},
        // A long name is not cut, and a blank still separates it from its description.
        {"a-rather-long-name.tar.gz", "x", "http://h/", "a-rather-long-name.tar.gz x [http://h/]"},
        {"twelve__.txt", "x", "u", "twelve__.txt x [u]"},
        {"my file.iso", "Disc", "u", "\"my file.iso\" Disc [u]"},
        // Control characters would break the line apart.
        {"b.bin", "two\r\nlines\t", "http://h/\nb", "b.bin        twolines [http://h/b]"},
        // Neither the user name nor the password is written for every reader of the folder.
        {"c", "", "ftp://me:secret@host:21/c", "c            [ftp://host:21/c]"},
        {"c", "", "http://user@host/p@q", "c            [http://host/p@q]"},
        {"c", "", "me:pw@host/c", "c            [host/c]"},
        {"ü.txt", "Grüße", "http://h/ü", "ü.txt        Grüße [http://h/ü]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            QString::fromUtf8(DescriptionFile::line(
                QString::fromUtf8(c.name), QString::fromUtf8(c.comment), QString::fromUtf8(c.url))),
            QString::fromUtf8(c.expected))
            << c.name << " " << c.url;

    const QByteArray longLine = DescriptionFile::line("n", QString(300, 'd'), "u");
    EXPECT_EQ(longLine, "n            " + QByteArray(255, 'd') + " [u]");
}

TEST(DescriptionFile, AddReplacesTheLineOfTheSameNameAndKeepsTheRest) {
    test::TempHome home;
    const QString path = home.path() + "/files.bbs";
    // Lines of other programs (another encoding, CR LF ends) must survive byte for byte.
    const QByteArray others =
        "a.zip.bak    backup [u]\r\n"
        "A.ZIP        other case [u]\r\n"
        "caf\xe9.txt     latin-1 [u]\r\n";
    test::writeFile(path, "a.zip        old [u]\r\n" + others + "a.zip        older [u]\r\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    QString error;
    ASSERT_TRUE(DescriptionFile::add(path, "a.zip", "new", "http://h/a.zip", &error))
        << qPrintable(error);
    EXPECT_EQ(test::readFile(path), "a.zip        new [http://h/a.zip]\r\n" + others);
    EXPECT_EQ(QFile::permissions(path) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);

    ASSERT_TRUE(DescriptionFile::add(path, "b.zip", "", "u", &error)) << qPrintable(error);
    EXPECT_TRUE(test::readFile(path).endsWith(others + "b.zip        [u]\r\n"));
}

TEST(DescriptionFile, NewFileAndRemoval) {
    test::TempHome home;
    const QString path = home.path() + "/descript.ion";
    QString error;
    ASSERT_TRUE(DescriptionFile::add(path, "one", "1", "u", &error)) << qPrintable(error);
    ASSERT_TRUE(DescriptionFile::add(path, "two words", "2", "u", &error)) << qPrintable(error);
    EXPECT_EQ(test::readFile(path), "one          1 [u]\n\"two words\"  2 [u]\n");

    ASSERT_TRUE(DescriptionFile::remove(path, "one", &error)) << qPrintable(error);
    EXPECT_EQ(test::readFile(path), "\"two words\"  2 [u]\n");
    ASSERT_TRUE(DescriptionFile::remove(path, "missing", &error)) << qPrintable(error);
    ASSERT_TRUE(DescriptionFile::remove(path, "two words", &error)) << qPrintable(error);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(DescriptionFile::remove(path, "two words", &error)) << qPrintable(error);
}

TEST(DescriptionFile, RefusesToRewriteAHugeFile) {
    test::TempHome home;
    const QString path = home.path() + "/files.bbs";
    const QByteArray huge(DescriptionFile::kMaxBytes + 1, 'x');
    test::writeFile(path, huge);
    QString error;
    EXPECT_FALSE(DescriptionFile::add(path, "a", "b", "c", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(QFile(path).size(), huge.size());
}

TEST(DescriptionFile, Parse) {
    const QByteArray contents =
        "a.zip.bak    wrong file [http://h/bak]\n"
        "A.ZIP        other case [http://h/upper]\n"
        "a.zip        no brackets here\n"
        "a.zip        -- Nice tool!! -- [http://h/a.zip]\r\n"
        "a.zip        later line [http://h/later]\n"
        "b.iso        ...  [http://h/b.iso]\n"
        "\"c d.txt\"    Text [ftp://h/c%20d.txt]\n"
        "v6.bin       [ipv6] host [http://[::1]:8080/v6.bin]\n"
        "u.txt        Grüße_ [http://h/u]\n";
    const struct {
        const char* name;
        bool found;
        const char* description;
        const char* address;
    } cases[] = {
        // Leading signs go, trailing ones but "-/\_" go.
        {"a.zip", true, "Nice tool!! --", "http://h/a.zip"},
        // Nothing left: the address stands in.
        {"b.iso", true, "http://h/b.iso", "http://h/b.iso"},
        {"c d.txt", true, "Text", "ftp://h/c%20d.txt"},
        {"v6.bin", true, "ipv6] host", "http://[::1]:8080/v6.bin"},
        {"u.txt", true, "Grüße_", "http://h/u"},
        {"a", false, "", ""},
        {"c", false, "", ""},
        {"missing", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto entry = DescriptionFile::parse(contents, QString::fromUtf8(c.name));
        ASSERT_EQ(entry.has_value(), c.found) << c.name;
        if (!entry) continue;
        EXPECT_EQ(entry->description, QString::fromUtf8(c.description)) << c.name;
        EXPECT_EQ(entry->address, QString::fromUtf8(c.address)) << c.name;
    }
}

TEST(DescriptionFile, ReadsDescriptIonBesideTheFile) {
    test::TempHome home;
    test::writeFile(home.path() + "/files.bbs", "f.txt        wrong file [u]\n");
    EXPECT_FALSE(DescriptionFile::read(home.path() + "/f.txt"));
    test::writeFile(home.path() + "/descript.ion", "f.txt        Notes [http://h/f.txt]\n");
    const auto entry = DescriptionFile::read(home.path() + "/f.txt");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->description, "Notes");
    EXPECT_EQ(entry->address, "http://h/f.txt");
}

}  // namespace
}  // namespace vantrel
