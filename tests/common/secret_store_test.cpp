#include "common/secret_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <vector>

#include "common/secret_file.h"
#include "common/secret_service_store.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

struct Case {
    QString key;
    QString secret;
};

// Text that breaks naive line, "key=value" or encoding handling.
std::vector<Case> awkwardCases() {
    return {
        {"job/17/Password", "p@ss w0rd!"},
        {"a=b", "c=d=e"},
        {"line\nbreak", "two\nlines\r\nand a\ttab"},
        {QString::fromUtf8("ключ/密码"), QString::fromUtf8("пароль 🔑 é")},
        {"%41%zz", "%%41"},
        {"#looks like a comment", " leading and trailing spaces "},
        {"byte-order mark", QString::fromUtf8("\xEF\xBB\xBFsecret")},
        {"nul", QString::fromUtf8("a\0b", 3)},
        {"", "under the empty key"},
    };
}

// Every case goes in through `writer` and must come back whole through `reader`, a second
// store on the same backend; then every case is removed again.
void expectRoundTrips(SecretStore& writer, SecretStore& reader) {
    const std::vector<Case> cases = awkwardCases();
    for (const Case& c : cases)
        ASSERT_TRUE(writer.write(c.key, c.secret)) << c.key.toStdString();
    for (const Case& c : cases)
        EXPECT_EQ(reader.read(c.key), c.secret) << "key " << c.key.toStdString();
    EXPECT_EQ(reader.read("job/17"), std::nullopt);
    EXPECT_EQ(reader.read("job/17/password"), std::nullopt);

    ASSERT_TRUE(writer.write(cases[0].key, "changed"));
    EXPECT_EQ(reader.read(cases[0].key), "changed");
    ASSERT_TRUE(writer.write(cases[1].key, ""));  // an empty secret removes the key
    EXPECT_EQ(reader.read(cases[1].key), std::nullopt);
    for (const Case& c : cases) {
        EXPECT_TRUE(writer.remove(c.key));
        EXPECT_EQ(reader.read(c.key), std::nullopt) << "key " << c.key.toStdString();
    }
    EXPECT_TRUE(writer.remove("never stored"));
}

class SecretFileTest : public ::testing::Test {
protected:
    test::TempHome home;
    const QString folder = home.dataHome() + "/Corvano/Vantrel";
    const QString path = folder + "/secrets";
};

TEST_F(SecretFileTest, KeepsAnyTextAcrossStoreObjects) {
    SecretFile writer(path);
    SecretFile reader(path);
    expectRoundTrips(writer, reader);
    EXPECT_FALSE(QFile::exists(path)) << "a file with no secrets left is removed";
}

TEST_F(SecretFileTest, OnlyTheUserCanReadTheFile) {
    SecretFile store(path);
    ASSERT_TRUE(store.write("k", "v"));
    EXPECT_EQ(test::modeOf(path), 0600);
    EXPECT_EQ(test::modeOf(folder), 0700);

    // A file made readable by others, by hand or by a copy, is narrowed when next read...
    ASSERT_TRUE(QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    EXPECT_EQ(store.read("k"), "v");
    EXPECT_EQ(test::modeOf(path), 0600);
    // ...and when next written.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0666), 0);
    ASSERT_TRUE(store.write("k2", "v2"));
    EXPECT_EQ(test::modeOf(path), 0600);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"secrets"})
        << "no temporary file is left behind";
}

TEST_F(SecretFileTest, AMissingFileHoldsNothingAndIsNotCreatedByRemoval) {
    SecretFile store(path);
    EXPECT_EQ(store.read("k"), std::nullopt);
    EXPECT_TRUE(store.remove("k"));
    EXPECT_TRUE(store.write("k", ""));
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(SecretFileTest, DamagedLinesArePassedOverAndTheRestKept) {
    test::writeFile(path,
                    "good=one\n"
                    "no separator\n"
                    "two=equals=signs\n"
                    "bad%zz=escape\n"
                    "short%4=escape\n"
                    "raw space=x y\n"
                    "invalid%FF=utf8\n"
                    "utf8=invalid%C3\n"
                    "empty=\n"
                    "\x01\xff\xfe binary junk\n"
                    "also%2Fgood=tw%C3%B6\n"
                    "unterminated=last");
    SecretFile store(path);
    EXPECT_EQ(store.read("good"), "one");
    EXPECT_EQ(store.read("also/good"), QString::fromUtf8("twö"));
    EXPECT_EQ(store.read("unterminated"), "last");
    for (const char* key : {"two", "bad%zz", "short%4", "raw space", "utf8", "empty"})
        EXPECT_EQ(store.read(key), std::nullopt) << key;

    // The next change keeps the good lines and only those.
    ASSERT_TRUE(store.write("new", "three"));
    EXPECT_EQ(store.read("good"), "one");
    EXPECT_EQ(store.read("also/good"), QString::fromUtf8("twö"));
    EXPECT_EQ(store.read("new"), "three");
    const QByteArray rewritten = test::readFile(path);
    EXPECT_EQ(rewritten.count('\n'), 1 + 4) << "a header and four secrets";
    EXPECT_FALSE(rewritten.contains("%FF"));
}

TEST_F(SecretFileTest, AFileThatCannotBeWrittenOrReadFailsWithoutLosingSecrets) {
    // Running as root, permissions stop nothing; a regular file where a folder must be does.
    test::writeFile(home.path() + "/plain", "not a folder");
    SecretFile underFile(home.path() + "/plain/secrets");
    EXPECT_FALSE(underFile.write("k", "v"));
    EXPECT_EQ(underFile.read("k"), std::nullopt);

    // A file that exists but cannot be read must not be replaced by one holding only the
    // newest secret.
    ASSERT_TRUE(QDir().mkpath(path));
    SecretFile unreadable(path);
    EXPECT_EQ(unreadable.read("k"), std::nullopt);
    EXPECT_FALSE(unreadable.write("k", "v"));
    EXPECT_FALSE(unreadable.remove("k"));
    EXPECT_TRUE(QFileInfo(path).isDir());
}

// A session without a Secret Service must not wait for one: dbus-launch, a bus that never
// answers or the service's call timeouts would each hold the start of the program.
constexpr qint64 kHangMs = 5000;

void expectFileStoreAt(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<SecretStore> store = SecretStore::open(path);
    EXPECT_LT(timer.elapsed(), kHangMs);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->description(), path);
    ASSERT_TRUE(store->write("k", "v"));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(SecretFile(path).read("k"), "v");
}

TEST_F(SecretFileTest, OpenFallsBackToTheFileWithoutASessionBus) {
    const test::ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS", {});
    const test::ScopedEnvironment display("DISPLAY", {});  // GLib would start a bus through X11
    expectFileStoreAt(path);  // TempHome's runtime folder has no "bus" socket either
}

TEST_F(SecretFileTest, OpenFallsBackToTheFileWhenTheBusAddressIsDead) {
    const test::ScopedEnvironment address("DBUS_SESSION_BUS_ADDRESS",
                                          QFile::encodeName("unix:path=" + home.path() + "/none"));
    expectFileStoreAt(path);
}

// The tests below need a session bus prepared by tests/common/with_session_bus.sh, which CTest
// runs as "secret_store_<kind>" for each kind that script knows.
QByteArray sessionKind() {
    return qgetenv("VANTREL_TEST_SECRET_SERVICE");
}

TEST_F(SecretFileTest, OpenFallsBackToTheFileWhenTheServiceCannotTakeSecrets) {
    const QByteArray kind = sessionKind();
    if (kind != "no-service" && kind != "no-keyring" && kind != "locked")
        GTEST_SKIP() << "needs a session bus prepared by with_session_bus.sh (CTest runs it)";
    expectFileStoreAt(path);
}

class SecretServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (sessionKind() != "unlocked")
            GTEST_SKIP() << "needs a session bus with an unlocked keyring (CTest runs it)";
    }
    test::TempHome home;
    const QString path = home.dataHome() + "/Corvano/Vantrel/secrets";
};

TEST_F(SecretServiceTest, OpenUsesTheServiceAndKeepsAnyText) {
    const std::unique_ptr<SecretStore> writer = SecretStore::open(path);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(writer->description(), "Secret Service");
    SecretServiceStore reader(path);
    expectRoundTrips(*writer, reader);
    EXPECT_FALSE(QFile::exists(path)) << "the fallback file must stay unused";
}

TEST_F(SecretServiceTest, SecretsLeftInTheFileMoveIntoTheService) {
    SecretFile file(path);
    ASSERT_TRUE(file.write("proxy", "old proxy password"));
    ASSERT_TRUE(file.write("login", "old login password"));
    ASSERT_TRUE(file.write("dial-up", "old dial-up password"));

    SecretServiceStore store(path);
    EXPECT_EQ(store.read("proxy"), "old proxy password");
    EXPECT_EQ(file.read("proxy"), std::nullopt) << "moved, not copied";
    EXPECT_EQ(store.read("proxy"), "old proxy password");
    SecretService service;
    std::optional<QString> inService;
    ASSERT_TRUE(service.lookup("proxy", &inService));
    EXPECT_EQ(inService, "old proxy password");

    // A new password replaces the old one in the file rather than living beside it.
    ASSERT_TRUE(store.write("login", "new login password"));
    EXPECT_EQ(file.read("login"), std::nullopt);
    EXPECT_EQ(store.read("login"), "new login password");
    ASSERT_TRUE(store.remove("dial-up"));
    EXPECT_EQ(store.read("dial-up"), std::nullopt);
    EXPECT_FALSE(QFile::exists(path));

    EXPECT_TRUE(store.remove("proxy"));
    EXPECT_TRUE(store.remove("login"));
}

}  // namespace
}  // namespace vantrel
