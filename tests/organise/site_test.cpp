/*
 * Tests how sites are matched and applied to downloads. SiteAddress::split and SiteMatching are
 * checked as pure functions. SiteTable keeps sites in sites.db in the data folder, with passwords
 * held in a secret store. SiteRules looks up the site for a job and applies its login, folder,
 * category and thread count. It also shares a site's connection limit between running jobs, which
 * SiteLimitTest checks against a scripted FakeServer. The fixture publishes settings and a
 * category list once, and every SiteTable test uses them.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include "common/settings_record.h"
#include "engine/disk_writer.h"
#include "engine/download_job.h"
#include "engine/job_list.h"
#include "engine/segment_controller.h"
#include "organise/category.h"
#include "organise/category_list.h"
#include "organise/site_address.h"
#include "organise/site_rules.h"
#include "organise/site_table.h"
#include "../engine/fake_network.h"
#include "support/memory_secret_store.h"
#include "support/memory_stored_values.h"
#include "support/scoped_settings.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

// Each case shows a rule of split. Scheme and host are lowercased. A space becomes %20 and '#'
// becomes %23. user:pw@ stays in hostPath but not in host. A port stays in host. A backslash ends
// the host like '/'.
TEST(SiteAddress, SplitsAnAddress) {
    const struct {
        const char* address;
        const char* scheme;
        const char* hostPath;
        const char* host;
    } cases[] = {
        {"HTTP://Example.COM/Files/A B#1.zip", "http://", "example.com/files/a%20b%231.zip",
         "example.com"},
        {"ftp://user:pw@ftp.example.com/pub/", "ftp://", "user:pw@ftp.example.com/pub/",
         "ftp.example.com"},
        {"example.com/x", "", "example.com/x", "example.com"},
        {"http://host:8080\\dir", "http://", "host:8080\\dir", "host:8080"},
    };
    for (const auto& c : cases) {
        const SiteAddress parts = SiteAddress::split(c.address);
        EXPECT_EQ(parts.scheme, c.scheme) << c.address;
        EXPECT_EQ(parts.hostPath, c.hostPath) << c.address;
        EXPECT_EQ(parts.host, c.host) << c.address;
    }
}

// A pattern without ^ may match anywhere in the text, and $ ties it to the end. '*' spans any run
// of characters but keeps the order of the pieces around it, so "a*b*c" fails on a, c, b.
TEST(SiteMatching, Patterns) {
    const struct {
        const char* pattern;
        const char* text;
        bool matches;
    } cases[] = {
        {"*", "anything/at/all", true},
        {"example.com", "www.example.com/a", true},   // anywhere
        {"^example.com", "www.example.com/a", false},  // tied to the start
        {"^www.example.com/$", "www.example.com/", true},
        {"^www.example.com/$", "www.example.com/a", false},
        {"files/*.iso$", "host/files/a/b.iso", true},
        {"files/*.iso$", "host/files/b.iso.txt", false},
        {"^a*a$", "a", false},  // two a's needed
        {"^a*a$", "aa", true},
        {"a*b*c", "xaxbxcx", true},
        {"a*b*c", "xaxcxbx", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SiteMatching::patternMatches(c.pattern, c.text), c.matches)
            << c.pattern << " / " << c.text;
}

// The host must equal the domain or end in '.' plus the domain, so badexample.com fails on the
// missing dot. An empty domain serves no host.
TEST(SiteMatching, ADomainServesItselfAndItsSubdomainsOnly) {
    EXPECT_TRUE(SiteMatching::domainServesHost("example.com", "example.com"));
    EXPECT_TRUE(SiteMatching::domainServesHost("example.com", "dl.example.com"));
    EXPECT_FALSE(SiteMatching::domainServesHost("example.com", "badexample.com"));
    EXPECT_FALSE(SiteMatching::domainServesHost("example.com", "example.com.evil.org"));
    EXPECT_FALSE(SiteMatching::domainServesHost("", "example.com"));
}

class SiteTableTest : public ::testing::Test {
protected:
    // Category 21 gets its own folder for the category test below; no category 99 is ever added.
    SiteTableTest() : categories_(values_) {
        TDataRec settings;
        settings.DefFolder = "/home/u/Downloads/";
        PublishSettings(settings);
        categories_.SetDefaultFolder("/home/u/Downloads/");
        auto pictures = std::make_unique<TCategory>();
        pictures->CatID = 21;
        pictures->Folder = "/home/u/Pictures/";
        pictures->flPathSpecified = true;
        categories_.append(std::move(pictures));
    }

    QString folder() const { return home_.dataHome() + "/"; }

    // A site for the text as the properties dialog splits it.
    TSiteRecord site(const QString& text, int threads = -5) {
        TSiteRecord s;
        s.setSite(text);
        s.threads = threads;
        return s;
    }
    // insert writes the new id into its argument, which is returned after the call.
    int add(SiteTable& table, TSiteRecord s) {
        QString error;
        EXPECT_TRUE(table.insert(s, &error)) << error.toStdString();
        return s.id;
    }

    test::TempHome home_;
    test::ScopedSettings settingsGuard_;
    test::MemoryStoredValues values_;
    test::MemorySecretStore secrets_;
    CategoryList categories_;
};

// When several sites match, the longest pattern wins. A pattern with a scheme applies only to that
// scheme, so https falls back to the plain site. A pattern without a scheme also covers
// subdomains.
TEST_F(SiteTableTest, FindsTheLongestMatchingSiteOfTheHost) {
    QDir().mkpath(folder());
    SiteTable table(folder(), secrets_);
    ASSERT_EQ(table.open(), SiteTable::OpenResult::kOpened);
    const int plain = add(table, site("example.com"));
    const int files = add(table, site("http://example.com/files/"));
    const int ftp = add(table, site("ftp://example.com"));
    const int iso = add(table, site("mirror.org/*.iso$"));

    const struct {
        const char* address;
        std::optional<int> site;
    } cases[] = {
        {"http://example.com/a.zip", plain},
        {"http://dl.example.com/a.zip", plain},
        {"http://example.com/files/a.zip", files},  // the longer pattern first
        {"https://example.com/files/a.zip", plain},  // files/ is for http only
        {"ftp://example.com/pub/a.zip", ftp},
        {"http://badexample.com/a.zip", std::nullopt},
        {"http://example.com.evil.org/a.zip", std::nullopt},
        {"http://mirror.org/pub/x.iso", iso},
        {"http://mirror.org/pub/x.iso.sig", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.findSite(c.address), c.site) << c.address;
}

// The password is stored under site/<id>/Password and read back through row(). The database file
// must not contain it, and remove must delete it from the secret store too.
TEST_F(SiteTableTest, PasswordsLiveInTheSecretStoreNotInTheTable) {
    QDir().mkpath(folder());
    SiteTable table(folder(), secrets_);
    ASSERT_EQ(table.open(), SiteTable::OpenResult::kOpened);
    TSiteRecord s = site("example.com");
    s.username = "me";
    s.password = "s3cret";
    const int id = add(table, s);
    EXPECT_EQ(secrets_.secrets.value(QString("site/%1/Password").arg(id)), "s3cret");
    EXPECT_EQ(table.row(id)->password, "s3cret");
    EXPECT_FALSE(test::readFile(table.path()).contains("s3cret"));
    ASSERT_TRUE(table.remove({id}));
    EXPECT_TRUE(secrets_.secrets.isEmpty());
}

// A file with the SQLite header but garbage after it opens as kDamaged, and the table stays closed
// and finds nothing. recreate keeps the damaged file as sites.db$ and starts an empty table.
TEST_F(SiteTableTest, ADamagedFileIsKeptAsideWhenRecreated) {
    test::writeFile(folder() + "sites.db", QByteArray("SQLite format 3") + QByteArray(4096, 'x'));
    SiteTable table(folder(), secrets_);
    EXPECT_EQ(table.open(), SiteTable::OpenResult::kDamaged);
    EXPECT_FALSE(table.isOpen());
    EXPECT_FALSE(table.findSite("http://example.com/"));
    QString error;
    ASSERT_TRUE(table.recreate(&error)) << error.toStdString();
    EXPECT_TRUE(table.isOpen());
    EXPECT_TRUE(QFile::exists(folder() + "sites.db$"));
    EXPECT_EQ(table.count(), 0);
}

// Three sites and one address with no site. The own-folder site replaces login, folder and the
// thread count of 8 with 3, and marks the job changed. The category site picks category 21 and its
// folder. The site whose category is gone falls back to the default folder, and with its limit off
// it keeps Threads at 8. The address with no site makes ApplySite return false and leaves the job
// unmarked.
TEST_F(SiteTableTest, ApplyingASiteGivesItsLoginFolderAndThreads) {
    QDir().mkpath(folder());
    SiteTable table(folder(), secrets_);
    ASSERT_EQ(table.open(), SiteTable::OpenResult::kOpened);
    TSiteRecord own = site("own.example");
    own.username = "me";
    own.password = "pw";
    own.savetype = TSiteRecord::kOwnFolder;
    own.folder = "/srv/own/";
    own.threads = 3;
    add(table, own);
    TSiteRecord byCategory = site("cat.example");
    byCategory.savetype = TSiteRecord::kCategorySettings;
    byCategory.categoryid = 21;
    add(table, byCategory);
    TSiteRecord gone = site("gone.example");
    gone.savetype = TSiteRecord::kCategorySettings;
    gone.categoryid = 99;  // a category deleted since
    gone.threads = -4;     // the limit is off
    add(table, gone);
    SiteRules rules(table, categories_);

    TDClass a;
    a.SetURL("http://own.example/f");
    a.Threads = 8;
    ASSERT_TRUE(rules.ApplySite(a));
    EXPECT_EQ(std::tie(a.UserName, a.Password, a.FFolder, a.Threads, a.SMChanged),
              std::tuple(QString("me"), QString("pw"), QString("/srv/own/"), 3, true));

    TDClass b;
    b.SetURL("http://cat.example/f");
    ASSERT_TRUE(rules.ApplySite(b));
    EXPECT_EQ(b.Category, 21);
    EXPECT_TRUE(b.flCategorySelected);
    EXPECT_EQ(b.FFolder, "/home/u/Pictures/");

    TDClass c;
    c.SetURL("http://gone.example/f");
    c.Threads = 8;
    ASSERT_TRUE(rules.ApplySite(c));
    EXPECT_EQ(c.FFolder, "/home/u/Downloads/");
    EXPECT_EQ(c.Threads, 8);

    TDClass d;
    d.SetURL("http://elsewhere.example/f");
    EXPECT_FALSE(rules.ApplySite(d));
    EXPECT_FALSE(d.SMChanged);
}

// Jobs of one site, run against a scripted server, under a limit of four connections.
class SiteLimitTest : public SiteTableTest {
protected:
    // The data folder is pointed at the fixture's folder so table_ opens there. example.com gets a
    // limit of 4 connections.
    SiteLimitTest() {
        TDataRec settings = *CurrentSettings();
        settings.DataFolder = folder();
        settings.MinHelpSize = 32768;
        PublishSettings(settings);
        QDir().mkpath(folder());
        table_.open();
        TSiteRecord limited = site("example.com", 4);
        table_.insert(limited);
    }
    // Jobs are stopped newest first, and the destructor waits up to 10 s for each one so that no
    // worker still runs once the writer and server members are destroyed.
    ~SiteLimitTest() override {
        for (int i = jobs_.Count() - 1; i >= 0; --i) {
            TDClass* job = jobs_.Get(i);
            job->StatusKind = JobStatus::kUserStopped;
            job->Stop();
            EXPECT_TRUE(QTest::qWaitFor([job] { return !job->Running(); }, 10000));
        }
    }

    // The URL, file name and UniID are numbered from the job count, so every job is distinct.
    // jobs_ holds raw pointers while owned_ owns the jobs, and both grow together.
    TDClass& job(int threads) {
        auto owned = std::make_unique<TDClass>();
        TDClass& j = *owned;
        j.SetURL(QString("http://example.com/%1.bin").arg(owned_.size()));
        j.FFolder = home_.path() + "/";
        j.FName = QString("%1.bin").arg(owned_.size());
        j.flNameChanged = true;
        j.Threads = threads;
        j.UniID = static_cast<int>(owned_.size()) + 1;
        j.controller().setWorkerFactory([this] { return server_.makeWorker(); });
        j.controller().setWriter(writer_);
        jobs_.Add(&j);
        owned_.push_back(std::move(owned));
        return j;
    }

    // rules_ refers to table_ and is declared after it, so table_ is constructed first.
    SiteTable table_{folder(), secrets_};
    SiteRules rules_{table_, categories_};
    test::FakeServer server_{64LL << 20};
    DiskWriter writer_;
    TPrjItems jobs_;
    std::vector<std::unique_ptr<TDClass>> owned_;
};

// The first job uses 3 of the 4 connections. The second asks for 5, is lowered to 4 - 3 = 1,
// marked changed and logged once. Together they use exactly 4, so the third is refused and its
// Threads stay 2. A host with no site reports kNoLimit.
TEST_F(SiteLimitTest, ANewStartGetsWhatIsLeftOrIsRefused) {
    TDClass& first = job(3);
    ASSERT_TRUE(rules_.StartCheck(first, jobs_).allowed);
    first.Start();
    server_.answerAll();  // the first answer: the job opens its other connections
    ASSERT_EQ(first.HTTPWrk, 3);

    TDClass& second = job(5);
    QSignalSpy log(&second, &TDClass::OnLog);
    const SiteRules::StartVerdict verdict = rules_.StartCheck(second, jobs_);
    EXPECT_TRUE(verdict.allowed);
    EXPECT_TRUE(verdict.threadsLowered);
    EXPECT_EQ(second.Threads, 1);
    EXPECT_TRUE(second.SMChanged);
    ASSERT_EQ(log.count(), 1);
    second.Start();
    server_.answerAll();
    EXPECT_EQ(first.HTTPWrk + second.HTTPWrk, 4);

    TDClass& third = job(2);
    EXPECT_FALSE(rules_.StartCheck(third, jobs_).allowed);
    EXPECT_EQ(third.Threads, 2);
    EXPECT_EQ(rules_.FreeConnections("http://example.com/x", jobs_), 0);
    EXPECT_EQ(rules_.FreeConnections("http://other.org/x", jobs_), SiteRules::kNoLimit);
}

// The first job has only 1 connection open but asked for 3. The second gets 4 - 3 = 1 rather than
// 4 - 1 = 3, so StartCheck must count a job's requested threads and not only its open connections.
TEST_F(SiteLimitTest, JobsStartedInOneTickCountEachOthersConnectionsToCome) {
    TDClass& first = job(3);
    ASSERT_TRUE(rules_.StartCheck(first, jobs_).allowed);
    first.Start();  // one connection asks; no answer yet
    ASSERT_EQ(first.HTTPWrk, 1);
    TDClass& second = job(3);
    ASSERT_TRUE(rules_.StartCheck(second, jobs_).allowed);
    EXPECT_EQ(second.Threads, 1);  // the first will open all three
    second.Start();
    server_.answerAll();
    server_.answerAll();
    EXPECT_LE(first.HTTPWrk + second.HTTPWrk, 4);
}

// With the limit off the thread count stays as asked, but the job is still tied to the site
// through SiteID.
TEST_F(SiteLimitTest, ASiteWithTheLimitOffChangesNothing) {
    TSiteRecord off = site("free.org", -4);
    table_.insert(off);
    TDClass j;
    j.SetURL("http://free.org/f");
    j.Threads = 9;
    EXPECT_TRUE(rules_.StartCheck(j, jobs_).allowed);
    EXPECT_EQ(j.Threads, 9);
    EXPECT_EQ(j.SiteID, off.id);
}

}  // namespace
}  // namespace vantrel
