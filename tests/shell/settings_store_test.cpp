/*
 * Tests for SettingsStore, which loads the [General] section of a settings file into a TDataRec,
 * converts values written by older versions, clamps hand-edited numbers, saves the record back,
 * moves passwords into a secret store and falls back to machine-wide files. Each test gets a
 * temporary home and an in-memory secret store from the fixture. A test writes the file as text,
 * opens a store, then loads or saves. It checks the result by reading the file back through a
 * fresh IniStore or by looking into the secret store. open() is called before any load or save,
 * and its failure is reported through error().
 */
#include "shell/settings_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "common/letter_pair_codec.h"
#include "common/ole_date.h"
#include "engine/download_job.h"
#include "platform/user_folders.h"
#include "support/memory_secret_store.h"
#include "support/temp_home.h"

namespace vantrel {
namespace {

// Older files held the proxy and default passwords in this base64 form, so the password tests
// build their stored values with it.
QByteArray base64(const QByteArray& text) {
    return text.toBase64();
}

// Each test runs against its own TempHome and MemorySecretStore, so files and secrets never leak
// from one test to the next.
class SettingsStoreTest : public ::testing::Test {
protected:
    QString settingsFile() const { return UserFolders::settingsFile(); }

    // Replaces the whole file, so each call starts from nothing but the header and the given key
    // lines.
    void writeGeneral(const QByteArray& lines) {
        test::writeFile(settingsFile(), "[General]\n" + lines);
    }

    // Passes the user file, the machine-wide files and the shared secret store. A failed open is
    // recorded as a test failure with the store's message, but the store is still returned so the
    // test can go on.
    std::unique_ptr<SettingsStore> openStore() {
        auto store = std::make_unique<SettingsStore>(settingsFile(),
                                                     UserFolders::machineSettingsFiles(), secrets);
        EXPECT_TRUE(store->open()) << store->error().toStdString();
        return store;
    }

    // Writes the lines, opens a fresh store and loads from it; any error left by the load counts
    // as a failure. The secret store is not cleared between calls, so passwords moved by one load
    // are still there for the next.
    TDataRec load(const QByteArray& lines, SettingsStore::LoadContext context = {}) {
        writeGeneral(lines);
        auto store = openStore();
        TDataRec record = store->LoadSettings(context);
        EXPECT_EQ(store->error(), QString());
        return record;
    }

    // The file as it is on disk now.
    IniStore onDisk() const {
        // A new IniStore reads the file itself, so this shows what a load or save really wrote,
        // not the store's in-memory copy.
        IniStore ini(settingsFile());
        EXPECT_TRUE(ini.load());
        return ini;
    }

    test::TempHome home;
    test::MemorySecretStore secrets;
};

// ---- defaults and value rules -----------------------------------------------------------

TEST_F(SettingsStoreTest, AMissingFileGivesEveryDefaultAndCreatesNothing) {
    // No file has been written, so every value below comes from the defaults alone.
    auto store = openStore();
    const TDataRec loaded = store->LoadSettings({});
    EXPECT_EQ(store->error(), QString());

    EXPECT_EQ(loaded.DefThreads, 5);
    EXPECT_EQ(loaded.DefPriority, 2);
    EXPECT_EQ(loaded.HTTPTimeOut, 60);
    EXPECT_EQ(loaded.FTPTimeOut, 90);
    EXPECT_EQ(loaded.Attempts, 10);
    EXPECT_EQ(loaded.PauseBetweenReconnect, 10);
    EXPECT_EQ(loaded.LogLimit, 10000);
    EXPECT_EQ(loaded.HistoryPeriod, 92);
    EXPECT_EQ(loaded.MaximumActiveDownloads, 3);
    EXPECT_EQ(loaded.SpeedMode, 3);
    EXPECT_TRUE(loaded.UseDownloadQueue);
    EXPECT_TRUE(loaded.AutoAdd);
    EXPECT_EQ(loaded.AutoAddMode, 2);
    EXPECT_EQ(loaded.OverwriteMode, 2);
    EXPECT_EQ(loaded.DefLogKinds, "1110");
    EXPECT_EQ(loaded.IgnoringTypes, "HTM, HTML");
    EXPECT_EQ(loaded.ProxyRollback, 2048);
    EXPECT_EQ(loaded.MinHelpSize, 32768);
    // Every confirmation has its default: 12 to 15 "01", 10, 16 and 17 "012", 6 unused.
    const QStringList confirmations(loaded.cnfArrayItem.begin(), loaded.cnfArrayItem.end());
    // Index 0 is empty as well: items are numbered from 1, as the save loop in changedRecord
    // shows.
    EXPECT_EQ(confirmations, QStringList({"", "01", "012", "01", "01", "01", "", "01", "01", "01",
                                          "012", "01", "01", "01", "01", "01", "012", "012"}));
    EXPECT_EQ(loaded.BrowserAddUsing, 2);
    EXPECT_EQ(loaded.CurrentLanguage, "vt_en.int");

    // The record's own initial values are the defaults of an empty file, so code that runs
    // before the first load sees the same settings.
    TDataRec expected;
    // These two depend on the user's folders, so a bare record lacks them and they are set before
    // comparing.
    expected.DefFolder = UserFolders::downloadsFolder();
    expected.DataFolder = UserFolders::defaultDataFolder();
    // Comparing with a default-constructed record checks every field at once, including any the
    // list above leaves out.
    EXPECT_TRUE(loaded == expected);
    // Loading alone never creates the settings file.
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

TEST_F(SettingsStoreTest, FlagsFollowTheRuleOfTheirValue) {
    // Stored texts: missing, "", "TRUE", "FALSE", "true", "yes".
    const char* const texts[] = {nullptr, "", "TRUE", "FALSE", "true", "yes"};
    // A pointer to member lets one loop check every flag against all six texts. For most flags a
    // missing or empty value gives the default, exactly "TRUE" gives true and every other text
    // gives false, lowercase "true" included. PassiveModeFTP and UseDownloadQueue turn false only
    // on exactly "FALSE".
    const struct {
        const char* name;
        bool TDataRec::*field;
        // One expected value per entry of texts, in the same order.
        bool expected[6];
    } rows[] = {
        {"ToTray", &TDataRec::ToTray, {false, false, true, false, false, false}},
        {"ViewHistory", &TDataRec::ViewHistory, {false, false, true, false, false, false}},
        {"IEUrlCatch", &TDataRec::IEUrlCatch, {true, true, true, false, false, false}},
        {"ViewToolbar", &TDataRec::ViewToolbar, {true, true, true, false, false, false}},
        {"FileDateTimeFromServer",
         &TDataRec::FileDateTimeFromServer,
         {true, true, true, false, false, false}},
        {"PassiveModeFTP", &TDataRec::PassiveModeFTP, {true, true, true, false, true, true}},
        // Only "TRUE" and "FALSE" decide; anything else asks whether settings existed.
        {"UseDownloadQueue", &TDataRec::UseDownloadQueue, {true, true, true, false, true, true}},
    };
    for (const auto& row : rows) {
        for (int i = 0; i < 6; ++i) {
            // A null text writes no line at all, leaving a file with only the section header: this
            // is the "missing" column.
            const QByteArray line =
                texts[i] ? QByteArray(row.name) + "=" + texts[i] + "\n" : QByteArray();
            SCOPED_TRACE(std::string(row.name) + " stored as " + (texts[i] ? texts[i] : "(none)"));
            EXPECT_EQ(load(line).*row.field, row.expected[i]);
        }
    }
}

TEST_F(SettingsStoreTest, NamesAreFoundWithoutRegardToCase) {
    // Both the section name and the keys are written in the wrong case on purpose.
    test::writeFile(settingsFile(), "[general]\ndefthreads=7\nVIEWHISTORY=TRUE\n");
    auto store = openStore();
    const TDataRec loaded = store->LoadSettings({});
    EXPECT_EQ(loaded.DefThreads, 7);
    EXPECT_TRUE(loaded.ViewHistory);
    // ReadSetting looks keys up without regard to case as well.
    EXPECT_EQ(store->ReadSetting(u"DEFTHREADS"), "7");
}

// ---- conversions and clamps ------------------------------------------------------------

struct LoadCase {
    // Label passed to SCOPED_TRACE, so a failing check names its case.
    const char* what;
    QByteArray file;  // lines of [General]
    // Runs the expectations on the loaded record.
    std::function<void(const TDataRec&)> check;
    // Keys that must be gone from the file after the load, which shows that the load rewrote the
    // file.
    QStringList removedFromFile = {};
    // Passed to LoadSettings; the default is an empty context.
    SettingsStore::LoadContext context = {};
    // Key and value pairs that the load must have written back to the file.
    QList<std::pair<const char*, const char*>> writtenToFile = {};
};

class SettingsConversionTest : public SettingsStoreTest {
protected:
    // Runs each case through load(), then inspects the file on disk, because some conversions
    // rewrite keys as well as setting fields.
    void run(const std::vector<LoadCase>& cases) {
        for (const LoadCase& c : cases) {
            SCOPED_TRACE(c.what);
            c.check(load(c.file, c.context));
            // Read after the load, so any rewrite done by the load is included.
            const IniStore after = onDisk();
            for (const QString& name : c.removedFromFile)
                EXPECT_FALSE(after.value(u"General", name).has_value()) << name.toStdString();
            for (const auto& [name, value] : c.writtenToFile)
                EXPECT_EQ(after.value(u"General", QString::fromLatin1(name)), value) << name;
        }
    }
};

TEST_F(SettingsConversionTest, ValuesOfOlderVersionsAreUpgraded) {
    // The hex form that dates are stored in; 45000.5 is noon on day 45000, as a fraction of a day
    // counts the time.
    const QString when = encodeOleHex(45000.5);
    const QByteArray at = when.toLatin1();
    run({
        {"AutoAddMode 1 and 3 read as 0", "AutoAddMode=1\n",
         [](const TDataRec& r) { EXPECT_EQ(r.AutoAddMode, 0); }},
        {"AutoAddMode 3", "AutoAddMode=3\n",
         [](const TDataRec& r) { EXPECT_EQ(r.AutoAddMode, 0); }},
        {"AutoAdd exactly TRUE meant silent adding", "AutoAdd=TRUE\n",
         [](const TDataRec& r) {
             // Exactly "TRUE" sets silent adding: AutoAddMode 0 and BrowserAddUsing 0.
             EXPECT_TRUE(r.AutoAdd);
             EXPECT_EQ(r.AutoAddMode, 0);
             EXPECT_EQ(r.BrowserAddUsing, 0);
         }},
        {"AutoAdd empty is on but asks", "AutoAdd=\n",
         [](const TDataRec& r) {
             // An empty value keeps AutoAdd on and leaves AutoAddMode at its default of 2, which
             // asks.
             EXPECT_TRUE(r.AutoAdd);
             EXPECT_EQ(r.AutoAddMode, 2);
         }},
        {"AutoAdd off", "AutoAdd=FALSE\n",
         [](const TDataRec& r) {
             EXPECT_FALSE(r.AutoAdd);
             EXPECT_EQ(r.AutoAddMode, 2);
             // Off sets BrowserAddUsing to 1, away from its default of 2.
             EXPECT_EQ(r.BrowserAddUsing, 1);
         }},
        {"AutoStartAfterAdd", "AutoAdd=FALSE\nAutoStartAfterAdd=TRUE\nBrowserAddUsing=2\n",
         [](const TDataRec& r) {
             // AutoStartAfterAdd=TRUE gives mode 0 even with AutoAdd off, and the stored
             // BrowserAddUsing of 2 wins over the 1 that FALSE alone would give.
             EXPECT_EQ(r.AutoAddMode, 0);
             EXPECT_EQ(r.BrowserAddUsing, 2);
         }},
        {"an older installation keeps priorities", "AcceptDroppedURLs=FALSE\n",
         [](const TDataRec& r) { EXPECT_FALSE(r.UseDownloadQueue); }},
        {"an empty AcceptDroppedURLs counts as fresh", "AcceptDroppedURLs=\n",
         [](const TDataRec& r) { EXPECT_TRUE(r.UseDownloadQueue); }},
        {"confirmations from the old flags",
         "cnfDeleteProj=FALSE\ncnfDelMultiple=no\ncnfExit=TRUE\ncnfAddExistsInHistory=FALSE\n"
         "cnfShutDown=FALSE\ncnfArrayItem11=02\n",
         [](const TDataRec& r) {
             // The flags that are off turn the leading 0 of their items into 1, so "01" becomes
             // "11" and "012" becomes "112"; items 7 and 16 keep their defaults.
             EXPECT_EQ(r.cnfArrayItem[1], "11");
             EXPECT_EQ(r.cnfArrayItem[2], "112");
             EXPECT_EQ(r.cnfArrayItem[7], "01");
             EXPECT_EQ(r.cnfArrayItem[9], "112");
             EXPECT_EQ(r.cnfArrayItem[11], "02");  // a stored item wins
             EXPECT_EQ(r.cnfArrayItem[16], "012");
         }},
        {"confirmation 9 stored as 2, an over-long item", "cnfArrayItem9=2\ncnfArrayItem3=012345\n",
         [](const TDataRec& r) {
             // Item 9 stored as a single "2" reads as "22", and an item longer than four
             // characters is cut to its first four.
             EXPECT_EQ(r.cnfArrayItem[9], "22");
             EXPECT_EQ(r.cnfArrayItem[3], "0123");
         }},
        {"drop box type from ViewDropBasket", "ViewDropBasket=FALSE\n",
         [](const TDataRec& r) { EXPECT_EQ(r.DropBoxType, 0); }},
        {"a stored drop box type wins", "ViewDropBasket=FALSE\nDropBoxType=1\n",
         [](const TDataRec& r) { EXPECT_EQ(r.DropBoxType, 1); }},
        {"transparency becomes diaphaneity",
         "DropBoxTransparency=30\nDropBoxDiaphaneity=5\n",
         [](const TDataRec& r) { EXPECT_EQ(r.DropBoxDiaphaneity, 70); },
         {"DropBoxTransparency"},
         {},
         {{"DropBoxDiaphaneity", "70"}}},
        {"an impossible transparency is ignored",
         "DropBoxTransparency=150\nDropBoxDiaphaneity=40\n",
         [](const TDataRec& r) { EXPECT_EQ(r.DropBoxDiaphaneity, 40); }},
        {"ShutDownAt and ShutDown", "ShutDownAt=" + at + "\nShutDown=TRUE\n",
         [](const TDataRec& r) {
             // ShutDownAt becomes ExitAt and turns the timed exit on; ShutDown=TRUE sets both
             // ExitWhenDone and ShutdownOnExit. The exact comparison holds because the hex form
             // carries every bit of the double.
             EXPECT_EQ(r.ExitAt, 45000.5);
             EXPECT_TRUE(r.ExitAtEnabled);
             EXPECT_TRUE(r.ExitWhenDone);
             EXPECT_TRUE(r.ShutdownOnExit);
         }},
        {"newer values replace the old ones",
         "ShutDownAt=" + at + "\nExitAt=" + encodeOleHex(46000).toLatin1() +
             "\nShutDown=TRUE\nExitWhenDone=FALSE\nShutdownOnExit=FALSE\n",
         [](const TDataRec& r) {
             // When the newer keys are present they decide, even where the old keys say otherwise.
             EXPECT_EQ(r.ExitAt, 46000);
             EXPECT_FALSE(r.ExitWhenDone);
             EXPECT_FALSE(r.ShutdownOnExit);
         }},
        {"a timed exit without a time is off", "ExitAtEnabled=TRUE\nHangUpAtEnabled=TRUE\n",
         [](const TDataRec& r) {
             // A timed exit or hang-up that is enabled but has no stored time is switched off.
             EXPECT_FALSE(r.ExitAtEnabled);
             EXPECT_FALSE(r.HangUpAtEnabled);
         }},
        {"a hang-up time alone enables it", "HangUpAt=" + at + "\n",
         [](const TDataRec& r) { EXPECT_TRUE(r.HangUpAtEnabled); }},
        {"folder and log kinds", "DefFolder=\nDefLogKinds=\nDialWindowTitle=\n",
         [](const TDataRec& r) {
             // Empty texts fall back to their defaults rather than staying empty.
             EXPECT_EQ(r.DefFolder, UserFolders::downloadsFolder());
             EXPECT_EQ(r.DefLogKinds, "1110");
             EXPECT_EQ(r.DialWindowTitle, "Reestablish Connection");
         }},
        {"a folder gets its slash", "DefFolder=/srv/files\n",
         [](const TDataRec& r) { EXPECT_EQ(r.DefFolder, "/srv/files/"); }},
        {"the external dialer switches the own dialer off", "DialUp=TRUE\nUseExternalDialer=TRUE\n",
         [](const TDataRec& r) { EXPECT_FALSE(r.DialUp); }},
        {"type lists", "IgnoringTypes=none\nAcceptingTypes=There is no accepting file types\n",
         [](const TDataRec& r) {
             // Both placeholder texts, "none" and the long sentence, read as an empty list.
             EXPECT_EQ(r.IgnoringTypes, "");
             EXPECT_EQ(r.AcceptingTypes, "");
         }},
        {"an empty type list is the default", "IgnoringTypes=\n",
         [](const TDataRec& r) { EXPECT_EQ(r.IgnoringTypes, "HTM, HTML"); }},
        {"speed limits in kilobytes", "spTable0s=49\nspTable1s=10\nspTable2s=100\nspTable3s=-10\n",
         [](const TDataRec& r) {
             // Stored values are multiplied by 1024, so 49 gives 50176 and -10 gives -10240, while
             // the stored 100 comes back as 100.
             EXPECT_EQ(r.spTable, (std::array<int, 4>{50176, 10240, 100, -10240}));
         }},
        {"a speed limit that is no number", "spTable3s=fast\n",
         [](const TDataRec& r) { EXPECT_EQ(r.spTable[3], -1); }},
        {"the category is read only with the tree",
         "ViewCategoryTree=FALSE\nViewCurrentCategory=7\n",
         [](const TDataRec& r) { EXPECT_EQ(r.ViewCurrentCategory, 0); }},
        {"with the tree", "ViewCurrentCategory=7\n",
         [](const TDataRec& r) { EXPECT_EQ(r.ViewCurrentCategory, 7); }},
        {"ShowValuesIn, ViewSortHistory", "ShowValuesIn=-3\nViewSortHistory=0\n",
         [](const TDataRec& r) {
             // ShowValuesIn -3 and ViewSortHistory 0 are both out of range and read as 1.
             EXPECT_EQ(r.ShowValuesIn, 1);
             EXPECT_EQ(r.ViewSortHistory, 1);
         }},
        {"Office11Style FALSE", "Office11Style=FALSE\n",
         [](const TDataRec& r) { EXPECT_EQ(r.Office11Style, 2); }},
        {"Office11Style out of range", "Office11Style=7\n",
         [](const TDataRec& r) { EXPECT_EQ(r.Office11Style, 4); }},
        {"preview list blanks", "PreviewAllowedFor=MP3,OGG,   WAV\n",
         [](const TDataRec& r) { EXPECT_EQ(r.PreviewAllowedFor, "MP3, OGG, WAV"); }},
        {"colours nobody changed follow the look",
         "DiagramStartColor=00000001\nDiagramFinalColor=00000002\nDiagramMainColor=00000003\n"
         "DiagramShadowColor=00000004\nDefDiagramStartColor=1\nDefDiagramFinalColor=2\n"
         "DefDiagramMainColor=3\nDefDiagramShadowColor=4\n",
         [](const TDataRec& r) {
             // Each colour pair that holds the same value counts as unchanged, and both are
             // replaced by the colours of the current look; two of the eight fields are checked
             // here.
             EXPECT_EQ(r.DiagramStartColor, 0x1BC230u);
             EXPECT_EQ(r.DefDiagramShadowColor, 0x011401u);
         }},
        {"changed colours stay", "DiagramMainColor=00abcdef\nDefDiagramMainColor=zz\n",
         [](const TDataRec& r) {
             // Hex digits are read in either case, so "00abcdef" gives 0xABCDEF. The unparsable
             // "zz" leaves DefDiagramMainColor at the look's colour, and the stored main colour
             // differs from it, so it is kept.
             EXPECT_EQ(r.DiagramMainColor, 0xABCDEFu);
             EXPECT_EQ(r.DefDiagramMainColor, 0x53F253u);
         }},
        {"an existing empty user agent stays empty", "UserAgent=\n",
         [](const TDataRec& r) { EXPECT_EQ(r.UserAgent, ""); }},
        {"numbers and date-times that do not parse",
         "DefPriority=high\nMaxID=99999999999\nDefscTime=00000000zz00F03F\nPauseBeforeNextVal=" +
             encodeOleHex(-2).toLatin1() + "\nExpSince=" + encodeOleHex(std::nan("")).toLatin1() +
             "\n",
         [](const TDataRec& r) {
             // Each unreadable value falls back: "high" to the default 2, an oversized MaxID to 1,
             // hex with stray letters to -1, a negative pause to 0 and NaN to -1.
             EXPECT_EQ(r.DefPriority, 2);
             EXPECT_EQ(r.MaxID, 1);
             EXPECT_EQ(r.DefscTime, -1);
             EXPECT_EQ(r.PauseBeforeNextVal, 0);
             EXPECT_EQ(r.ExpSince, -1);
         }},
        {"/start on the command line",
         "",
         [](const TDataRec& r) { EXPECT_TRUE(r.StartFlag); },
         {},
         {.start = true}},
        {"no Internet Explorer to ask", "UsePPH=TRUE\n",
         [](const TDataRec& r) { EXPECT_EQ(r.IntegrationMethod, 0); }},
    });
}

TEST_F(SettingsConversionTest, HandEditedValuesThatWouldBreakLaterArithmeticAreBroughtIntoRange) {
    run({
        {"no connections", "DefThreads=0\n", [](const TDataRec& r) { EXPECT_EQ(r.DefThreads, 1); }},
        {"negative connections", "DefThreads=-4\n",
         [](const TDataRec& r) { EXPECT_EQ(r.DefThreads, 1); }},
        {"too many connections", "DefThreads=500\n",
         [](const TDataRec& r) { EXPECT_EQ(r.DefThreads, TDClass::kMaxThreads); }},
        {"zeros and negatives",
         "SpeedInterval=0\nLogLimit=-1\nMaximumActiveDownloads=0\nHTTPTimeOut=0\nFTPTimeOut=-5\n"
         "ProxyRollback=-100\nPauseBetweenReconnect=-1\ncnfTimeOut=-1\n",
         [](const TDataRec& r) {
             // Zero and negative values are raised to 1 where later code would divide by them or
             // wait on them, and to 0 where zero is allowed.
             EXPECT_EQ(r.SpeedInterval, 1);
             EXPECT_EQ(r.LogLimit, 1);
             EXPECT_EQ(r.MaximumActiveDownloads, 1);
             EXPECT_EQ(r.HTTPTimeOut, 1);
             EXPECT_EQ(r.FTPTimeOut, 1);
             EXPECT_EQ(r.ProxyRollback, 0);
             EXPECT_EQ(r.PauseBetweenReconnect, 0);
             EXPECT_EQ(r.cnfTimeOut, 0);
         }},
        {"time-outs that would overflow a timer", "HTTPTimeOut=2147483647\ncnfTimeOut=99999999\n",
         [](const TDataRec& r) {
             // 2147483647 seconds would overflow a millisecond timer, so it is capped at 10000;
             // cnfTimeOut is capped at 32767.
             EXPECT_EQ(r.HTTPTimeOut, 10000);
             EXPECT_EQ(r.cnfTimeOut, 32767);
         }},
        {"a speed mode outside the table", "SpeedMode=9\n",
         [](const TDataRec& r) { EXPECT_EQ(r.SpeedMode, 3); }},
        {"a speed limit of nothing", "spTable0s=0\n",
         [](const TDataRec& r) { EXPECT_EQ(r.spTable[0], 1024); }},
        {"tiny help size", "MinHelpSize=100\n",
         [](const TDataRec& r) { EXPECT_EQ(r.MinHelpSize, 5120); }},
        {"negative help size", "MinHelpSize=-1\n",
         [](const TDataRec& r) { EXPECT_EQ(r.MinHelpSize, 5120); }},
    });
}

// ---- saving ----------------------------------------------------------------------------

// A record in which every field differs from its default.
TDataRec changedRecord(const QString& dataFolder) {
    // Starts from the defaults and changes each field in turn, so a field that fails to round-trip
    // shows up as a default.
    TDataRec r;
    r.HTTPUseProxy = 1;
    r.HTTPProxAddr = "proxy.example";
    r.HTTPProxPort = "3128";
    r.HTTPProxUser = "http user";
    r.HTTPProxPswd = "http secret";
    r.FTPUseProxy = 3;
    r.FTPProxAddr = "ftp-proxy.example";
    r.FTPProxPort = "2121";
    r.FTPProxUser = "ftp user";
    r.FTPProxPswd = "ftp secret";
    r.RTSPUseProxy = 5;
    r.RTSPProxAddr = "rtsp-proxy.example";
    r.RTSPProxPort = "554";
    r.RTSPProxUser = "rtsp user";
    r.RTSPProxPswd = "rtsp secret";
    r.UseNTLMAuthentication = true;
    r.ProxyRollback = 4096;

    r.DefThreads = 8;
    r.DefFolder = "/srv/down loads/";
    r.DefFileName = "file.bin";
    r.DefURL = "ftp://";
    r.DefComment = "a comment; with = signs";
    r.DefUser = "default user";
    r.DefPassword = "default secret";
    r.DefscEnable = true;
    r.DefscMode = 2;
    // More digits than a double holds, so the round trip is also checked byte for byte.
    r.DefscTime = 45123.123456789012;
    r.DefscWeekday = 3;
    r.DefscDay = 15;
    r.DefscMonth = 6;
    r.DefReferer = "http://referer.example/";
    r.DefRefererType = 2;
    r.DefCategory = 7;
    r.DefLogMessages = true;
    r.DefLogKinds = "0101";
    r.DefPriority = 3;

    r.IgnoringTypes = "TXT";
    r.AcceptingTypes = "ZIP, RAR";
    r.AcceptFileTypes = false;
    r.NNUrlCatch = r.NCUrlCatch = r.OperaUrlCatch = r.NN6UrlCatch = true;
    r.IEUrlCatch = r.IntegrationTemporaryOff = r.IECntxMenuCatch = false;
    r.AutoAdd = false;
    r.AutoAddMode = 0;
    r.DescrName = "descript.ion";
    r.LastClpUrl = "http://clip.example/";
    r.ToTray = true;
    r.Clipboard = false;
    r.Clear = r.Descript = r.DOSEnc = r.BrowseArchives = true;

    r.DialUp = true;
    r.DialEntryName = "provider";
    r.DialLogin = "dial user";
    r.DialPassword = "dial secret";
    r.DialTryes = 3;
    r.DialInterval = 20;
    r.DialWindowTitle = "Other title";
    r.UseExternalDialer = false;  // the default; the second round trip switches it on
    r.ExtDialerDial = "nmcli con up isp";
    r.ExtDialerHangup = "nmcli con down isp";

    r.HTTPTimeOut = 30;
    r.FTPTimeOut = 45;
    r.Attempts = 0;
    r.PauseBetweenReconnect = 5;
    r.AutoContinue = true;
    r.StartFlag = true;
    // 2^33 = 8589934592, beyond 32 bits, so a narrowing on save or load would show.
    r.MinHelpSize = qint64(1) << 33;
    r.DoNotRestartFromBeginning = false;
    r.AcceptDroppedURLs = false;
    r.MaxID = 1234;
    // Empty, unlike the default, to check that an empty stored user agent stays empty.
    r.UserAgent = "";
    r.DblClickAction = 2;
    r.LogLimit = 500;
    r.HistoryPeriod = 31;
    r.OpenCompleteFile = 1;
    r.OpenCommandLine = "xdg-open";
    r.FileDateTimeFromServer = false;
    r.OverwriteMode = 3;

    r.HangUp = true;
    r.HangUpAtEnabled = true;
    r.HangUpAt = 45000.25;
    r.ExitWhenDone = true;
    r.ExitAtEnabled = true;
    r.ExitAt = 45001.75;
    r.ShutdownOnExit = true;
    r.ForceShutdown = false;
    r.AlternateShutdown = true;
    r.Hibernate = true;
    r.AddOnTop = false;

    // Items 1 to 17, skipping 6, get "1" followed by their number, e.g. item 10 is "110".
    for (int item = 1; item < 18; ++item)
        if (item != 6) r.cnfArrayItem[item] = QStringLiteral("1%1").arg(item);
    r.cnfTimeOut = 0;

    r.SpeedInterval = 2;
    r.PassiveModeFTP = false;
    r.ViewBytesLong = r.ViewDelStopped = true;
    r.ViewToolbar = r.ViewTextLabels = r.ViewStatusBar = r.ViewInfoView = r.ViewDownloadMap =
        r.ViewProgressView = r.ViewLogView = r.ViewLegend = r.ViewSpeedMonitor =
            r.ViewSplashScreen = r.ViewCategoryTree = r.ViewGridLines = false;
    r.ViewGrayButtons = r.ViewHistory = r.ViewDetails = r.ViewHistoryDetails = true;
    r.DropBoxDiaphaneity = 40;
    r.ViewSortHistory = 3;
    r.ViewCurrentCategory = 12;
    r.HidePercentProgress = r.DontHideVantrel = true;
    r.ShowValuesIn = 1;
    r.DecodeURLs = r.FTPConnReusing = true;
    r.UseIECookies = false;
    r.SpeedMode = 1;
    // A negative limit and one above 100 KB, both of which the save writes as raw bytes.
    r.spTable = {2048, 4096, -8192, 102400};
    r.MaximumActiveDownloads = 5;
    r.StartAdded = r.StartMostPriority = r.OpenCancelledLinks = false;
    r.WriteLogToDisk = r.IEDropBoxAlign = r.ClosedRegetCounter = true;
    r.UseDownloadQueue = false;
    r.PauseBeforeNext = true;
    r.PauseBeforeNextVal = 0.125;
    r.AddToQueue = false;
    r.IntegrationMethod = 2;
    r.HideIcons = true;
    r.UseGetInfoWindow = false;
    r.ExpPeriod = true;
    r.ExpCompleted = false;
    r.ExpSince = 44000;
    r.ExpTo = 44100.5;
    r.ExpFormat = 2;
    r.ExpFields = "1234";
    r.ExpLastDir = "/srv/export/";
    r.EnableSounds = false;
    r.Sounds = "a.wav;b.wav;c.wav;d.wav;e.wav";
    r.DontChangeDownloadQueue = true;
    r.CurrentLanguage = "vt_de.int";
    r.XCloses = r.GlobalHotKeysOff = r.UseLocalDataPath = true;
    r.DropBoxType = 1;
    r.ActualDropBoxType = 2;
    r.BlackoutPercent = 50;
    r.Office11Style = 3;
    r.DiagramStartColor = 0x010203;
    r.DiagramFinalColor = 0x040506;
    r.DiagramMainColor = 0xFFFFFF;
    r.DiagramShadowColor = 0x000001;
    r.DefDiagramStartColor = 0x0A0B0C;
    r.DefDiagramFinalColor = 0x0D0E0F;
    r.DefDiagramMainColor = 0xABCDEF;
    r.DefDiagramShadowColor = 0x102030;
    r.AverageSpeed = true;
    r.PreviewAllowedFor = "MP3, OGG";
    r.NVCheckPeriod = 7;
    r.BrowserAddUsing = 0;
    r.ClpBrdSkipExisting = true;
    r.BrowserSortColumn = {0, 1, 2, 3};
    r.BrowserSortOrder = {0, 2, 0, 2};
    r.DisablePostProcessing = true;
    r.KeepInTrash = 7;
    // The round trip replaces this with the program folder while UseLocalDataPath is on.
    r.DataFolder = dataFolder;
    return r;
}

// The values the file never receives keep their defaults.
void resetReadOnlyValues(TDataRec& r) {
    // The save never writes these fields, so after a round trip they come back as defaults and the
    // expected record has to hold defaults too.
    const TDataRec d;
    r.LastClpUrl = d.LastClpUrl;
    r.DialWindowTitle = d.DialWindowTitle;
    r.ForceShutdown = d.ForceShutdown;
    r.AlternateShutdown = d.AlternateShutdown;
    r.HidePercentProgress = d.HidePercentProgress;
    r.DontHideVantrel = d.DontHideVantrel;
    r.ShowValuesIn = d.ShowValuesIn;
    r.DecodeURLs = d.DecodeURLs;
    r.WriteLogToDisk = d.WriteLogToDisk;
    r.IEDropBoxAlign = d.IEDropBoxAlign;
    r.AddToQueue = d.AddToQueue;
    r.HideIcons = d.HideIcons;
    r.BlackoutPercent = d.BlackoutPercent;
    r.ClpBrdSkipExisting = d.ClpBrdSkipExisting;
    r.DisablePostProcessing = d.DisablePostProcessing;
    r.KeepInTrash = d.KeepInTrash;
}

class SettingsRoundTripTest : public SettingsStoreTest {
protected:
    TDataRec roundTrip(const TDataRec& record, bool mainWindowExists) {
        // Removing the file and clearing the secrets makes the later load see only what this save
        // wrote.
        QFile::remove(settingsFile());
        secrets.secrets.clear();
        {
            // The first store lives only inside this scope and is destroyed before the second one
            // opens, so the load reads the file as the save left it.
            auto store = openStore();
            EXPECT_TRUE(store->SaveSettings(record, mainWindowExists))
                << store->error().toStdString();
        }
        auto store = openStore();
        // start = true matches changedRecord's StartFlag, which is never written and so comes only
        // from the context.
        TDataRec loaded = store->LoadSettings({.start = true});
        EXPECT_EQ(store->error(), QString());
        return loaded;
    }

    // The stored form of a record: on a mismatch, shows which values differ.
    QString describe(const TDataRec& record) {
        // A scratch secret store and a separate file keep this from touching the secrets and the
        // file under test.
        test::MemorySecretStore scratch;
        SettingsStore store(home.path() + "/describe.conf", {}, scratch);
        store.SaveSettings(record, true);
        // The serialized text lets a failing comparison name the keys whose values differ.
        return QString::fromUtf8(store.file().serialize());
    }

    void expectSame(const TDataRec& loaded, const TDataRec& expected) {
        // The text comparison gives a readable message; the == comparison also covers fields that
        // never reach the text, such as passwords.
        EXPECT_EQ(describe(loaded), describe(expected));
        EXPECT_TRUE(loaded == expected);
    }

    QString dataFolder() const { return home.path() + "/elsewhere/"; }
};

TEST_F(SettingsRoundTripTest, EveryWrittenFieldComesBack) {
    // The data folder is created before the record that points at it is saved and loaded back.
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    const TDataRec changed = changedRecord(dataFolder());
    // With a main window, so the values that only a main window writes are saved as well.
    const TDataRec loaded = roundTrip(changed, true);

    // Start from what was saved and undo what the load cannot bring back.
    TDataRec expected = changed;
    resetReadOnlyValues(expected);
    expected.ExtDialerDial = expected.ExtDialerHangup = QString();  // no external dialer
    expected.ViewCurrentCategory = 0;                               // the tree is hidden
    expected.DataFolder = UserFolders::programFolder();             // UseLocalDataPath
    expectSame(loaded, expected);

    // Bit for bit, not just equal.
    EXPECT_EQ(std::memcmp(&loaded.DefscTime, &changed.DefscTime, sizeof(double)), 0);
}

TEST_F(SettingsRoundTripTest, ConditionalValuesComeBackWhenTheirConditionHolds) {
    ASSERT_TRUE(QDir().mkpath(dataFolder()));
    TDataRec changed = changedRecord(dataFolder());
    // Now each condition holds: the external dialer is on, the category tree is shown and the
    // local data path is off.
    changed.UseExternalDialer = true;
    changed.ViewCategoryTree = true;
    changed.UseLocalDataPath = false;
    // Without a main window, so ViewSplashScreen is not written.
    const TDataRec loaded = roundTrip(changed, false);

    TDataRec expected = changed;
    resetReadOnlyValues(expected);
    expected.DialUp = false;           // the external dialer wins
    expected.ViewSplashScreen = true;  // written only by a main window
    expectSame(loaded, expected);
}

TEST_F(SettingsStoreTest, SaveWritesOnlyWhatTheFileShouldHold) {
    // Dial-up off and empty type lists, to check that the dial values are left out and that the
    // placeholder texts are written.
    TDataRec record = changedRecord(home.path() + "/");
    record.DialUp = false;
    record.IgnoringTypes.clear();
    record.AcceptingTypes.clear();
    auto store = openStore();
    ASSERT_TRUE(store->SaveSettings(record, false));

    const IniStore file = onDisk();
    const QString text = QString::fromUtf8(test::readFile(settingsFile()));
    // Passwords, AData, the fields never written, the dial values when dial-up is off, the
    // external dialer's command while it is off, item 6, StartFlag and DataFolder must all be
    // absent.
    for (const char* name :
         {"HTTPProxPswd", "FTPProxPswd",     "RTSPProxPswd",     "DefPassword",   "DialPassword",
          "AData",        "LastClpUrl",      "DialWindowTitle",  "ForceShutdown", "KeepInTrash",
          "ShowValuesIn", "BlackoutPercent", "ViewSplashScreen", "DialEntryName", "DialLogin",
          "DialTryes",    "DialInterval",    "ExtDialerDial",    "cnfArrayItem6", "StartFlag",
          "DataFolder"})
        EXPECT_FALSE(file.value(u"General", QString::fromLatin1(name)).has_value()) << name;
    // The raw text is searched as well, so a password stored under any other key would still be
    // found.
    for (const char* secret : {"http secret", "ftp secret", "rtsp secret", "default secret"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;

    // Empty type lists are written as their placeholder sentences.
    EXPECT_EQ(file.value(u"General", u"IgnoringTypes"), "There is no ignoring file types");
    EXPECT_EQ(file.value(u"General", u"AcceptingTypes"), "There is no accepting file types");
    // Speed limits are written as raw bytes, not in kilobytes.
    EXPECT_EQ(file.value(u"General", u"spTable2s"), "-8192");
    // The full 64-bit value 2^33.
    EXPECT_EQ(file.value(u"General", u"MinHelpSize"), "8589934592");
    // The data folder is stored under the key AppDataPath.
    EXPECT_EQ(file.value(u"General", u"AppDataPath"), home.path() + "/");
    EXPECT_EQ(file.value(u"General", u"DefscTime"), encodeOleHex(45123.123456789012));
    // Colours are written as eight uppercase hex digits.
    EXPECT_EQ(file.value(u"General", u"DiagramMainColor"), "00FFFFFF");
    // Flags are written as "TRUE" or "FALSE".
    EXPECT_EQ(file.value(u"General", u"ViewHistory"), "TRUE");
    EXPECT_EQ(file.value(u"General", u"ViewToolbar"), "FALSE");
    EXPECT_EQ(secrets.secrets.value("settings/HTTPProxPswd"), "http secret");
    // With dial-up off, the dial password is not put into the secret store either.
    EXPECT_FALSE(secrets.secrets.contains("settings/DialPassword"));  // no dial-up, no write
}

TEST_F(SettingsStoreTest, NoneReadsAsAnEmptyListAndIsWrittenBackAsTheEmptyText) {
    // "none" reads as an empty list, but on saving the empty list is written as the long
    // placeholder sentence, not as "none".
    writeGeneral("IgnoringTypes=none\n");
    auto store = openStore();
    const TDataRec loaded = store->LoadSettings({});
    EXPECT_EQ(loaded.IgnoringTypes, "");
    ASSERT_TRUE(store->SaveSettings(loaded, true));
    EXPECT_EQ(onDisk().value(u"General", u"IgnoringTypes"), "There is no ignoring file types");
}

// ---- passwords ---------------------------------------------------------------------------

QByteArray legacyPasswords() {
    // The older stored forms: base64 for three proxy passwords and the default password. The
    // default password is padded with blanks, which the load trims. The dial password is
    // letter-pair text behind a prefix, AData is also letter-pair text, and DefThreads is an
    // ordinary key that must survive the rewrite.
    return "HTTPProxPswd=" + base64("pr\xC3\xB6xy") +
           "\n"
           "FTPProxPswd=abc\n"  // not a multiple of 4 long: reads as empty
           "RTSPProxPswd=" +
           base64("rtsp") + "\nDefPassword=" + base64("  padded  ") +
           "\n"
           "DialPassword=\\x01" +
           encodeLetterPairs("dial").toLatin1() +
           "\nAData=" + encodeLetterPairs("host=NoRealm=u|Pswd:p\x02\x01").toLatin1() +
           "\nDefThreads=4\n";
}

TEST_F(SettingsStoreTest, PasswordsOfOlderFilesMoveIntoTheSecretStore) {
    // A stale secret is put in beforehand; the unreadable value in the file removes it rather than
    // keeping it.
    secrets.secrets.insert("settings/FTPProxPswd", "stale");
    writeGeneral(legacyPasswords());
    auto store = openStore();
    const TDataRec loaded = store->LoadSettings({});
    EXPECT_EQ(store->error(), QString());

    // Each password comes back as plain text, the FTP one as empty because its stored form is not
    // valid base64.
    EXPECT_EQ(loaded.HTTPProxPswd, QString::fromUtf8("pr\xC3\xB6xy"));
    EXPECT_EQ(loaded.FTPProxPswd, "");
    EXPECT_EQ(loaded.RTSPProxPswd, "rtsp");
    EXPECT_EQ(loaded.DefPassword, "padded");
    EXPECT_EQ(loaded.DialPassword, "dial");
    EXPECT_EQ(secrets.secrets.value("settings/HTTPProxPswd"), QString::fromUtf8("pr\xC3\xB6xy"));
    EXPECT_FALSE(secrets.secrets.contains("settings/FTPProxPswd"));
    EXPECT_EQ(secrets.secrets.value("settings/DialPassword"), "dial");
    EXPECT_EQ(secrets.secrets.value("settings/AData"), "host=NoRealm=u|Pswd:p\x02\x01");

    // The load rewrites the file without the password keys and keeps every other key.
    const IniStore file = onDisk();
    for (const char* name :
         {"HTTPProxPswd", "FTPProxPswd", "RTSPProxPswd", "DefPassword", "DialPassword", "AData"})
        EXPECT_FALSE(file.value(u"General", QString::fromLatin1(name)).has_value()) << name;
    EXPECT_EQ(file.value(u"General", u"DefThreads"), "4");

    // From now on the secret store is the only source.
    auto again = openStore();
    EXPECT_EQ(again->LoadSettings({}).DialPassword, "dial");
}

TEST_F(SettingsStoreTest, APlainDialPasswordIsTakenAsItIs) {
    // Without the prefix, the dial password is taken as plain text and moved into the secret store
    // as it is.
    EXPECT_EQ(load("DialPassword=plain text\n").DialPassword, "plain text");
    EXPECT_EQ(secrets.secrets.value("settings/DialPassword"), "plain text");
}

TEST_F(SettingsStoreTest, AFailingSecretStoreIsReportedAndTheFileKeepsTheOldValues) {
    writeGeneral(legacyPasswords());
    // The load still reads the old value from the file, but it cannot move it out.
    secrets.failing = true;
    auto store = openStore();
    const TDataRec loaded = store->LoadSettings({});
    EXPECT_EQ(loaded.HTTPProxPswd, QString::fromUtf8("pr\xC3\xB6xy"));
    EXPECT_TRUE(store->error().contains("HTTPProxPswd"));
    // The error names the key but never contains the password itself.
    EXPECT_FALSE(store->error().contains(QString::fromUtf8("pr\xC3\xB6xy")));

    TDataRec changed = loaded;
    changed.HTTPProxPswd = "new secret";
    changed.DefThreads = 9;
    // The save reports failure, but the file is still written: the new DefThreads arrives, the old
    // encoded password stays, and the new password never reaches the file.
    EXPECT_FALSE(store->SaveSettings(changed, true));
    EXPECT_TRUE(store->error().contains("HTTPProxPswd"));
    const IniStore file = onDisk();
    EXPECT_EQ(file.value(u"General", u"HTTPProxPswd"), base64("pr\xC3\xB6xy"));
    EXPECT_EQ(file.value(u"General", u"DefThreads"), "9");
    EXPECT_FALSE(QString::fromUtf8(test::readFile(settingsFile())).contains("new secret"));

    // Once the store works again, the next save moves the password out of the file.
    secrets.failing = false;
    // With the store working again, the same store moves the password out of the file on the next
    // save.
    EXPECT_TRUE(store->SaveSettings(changed, true));
    EXPECT_FALSE(onDisk().value(u"General", u"HTTPProxPswd").has_value());
    EXPECT_EQ(secrets.secrets.value("settings/HTTPProxPswd"), "new secret");
}

// ---- primitives and failures -----------------------------------------------------------

TEST_F(SettingsStoreTest, ASingleValueIsWrittenAtOnce) {
    // Writes through at once: a second store, opened afterwards, reads the value, looking the key
    // up without regard to case.
    EXPECT_TRUE(openStore()->WriteSetting(u"ActiveTab", "Log"));
    EXPECT_EQ(openStore()->ReadSetting(u"activetab"), "Log");
}

TEST_F(SettingsStoreTest, AFailedWriteIsReported) {
    // A file stands where the settings folder should be, so every write under it fails.
    test::writeFile(home.path() + "/blocker", "a file where a folder should be");
    SettingsStore store(home.path() + "/blocker/Vantrel.conf", {}, secrets);
    // Opening still succeeds, since a settings file that does not exist yet is not an error.
    ASSERT_TRUE(store.open());
    EXPECT_FALSE(store.WriteSetting(u"ActiveTab", "Log"));
    EXPECT_FALSE(store.error().isEmpty());
    EXPECT_FALSE(store.SaveSettings(TDataRec{}, true));
    EXPECT_FALSE(store.error().isEmpty());

    // A load that moves a password out of the file must save it, and says so when it cannot.
    store.file().setValue(u"General", u"HTTPProxPswd", QString::fromLatin1(base64("pw")));
    EXPECT_EQ(store.LoadSettings({}).HTTPProxPswd, "pw");
    EXPECT_FALSE(store.error().isEmpty());
}

TEST_F(SettingsStoreTest, AnUnreadableFileIsReported) {
    // A folder where the file should be cannot be read as a file, so open fails and says why.
    ASSERT_TRUE(QDir().mkpath(settingsFile()));  // a folder where the file should be
    SettingsStore store(settingsFile(), {}, secrets);
    EXPECT_FALSE(store.open());
    EXPECT_FALSE(store.error().isEmpty());
}

TEST_F(SettingsStoreTest, TheLanguageComesFromTheUserThenTheMachineThenTheDefault) {
    const QString first = home.path() + "/etc-first";
    const QString second = home.path() + "/etc-second";
    // The machine-wide files are looked for under each of these directories, in order.
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(first + ":" + second));
    test::writeFile(second + "/Corvano/Vantrel.conf",
                    "[General]\nCurrentLanguage=vt_fr.int\nOther=second\n");

    // The user's file has no language, or only an empty one, so the machine-wide value is used; a
    // language in the user's file wins over it.
    EXPECT_EQ(load("").CurrentLanguage, "vt_fr.int");
    EXPECT_EQ(load("CurrentLanguage=\n").CurrentLanguage, "vt_fr.int");
    EXPECT_EQ(load("CurrentLanguage=vt_de.int\n").CurrentLanguage, "vt_de.int");

    test::writeFile(first + "/Corvano/Vantrel.conf", "[General]\nOther=first\n");
    // The first directory is searched first, key by key; for a key it lacks, the search goes on to
    // the second directory.
    EXPECT_EQ(openStore()->ReadMachineSetting(u"other"), "first");
    EXPECT_EQ(openStore()->ReadMachineSetting(u"CurrentLanguage"), "vt_fr.int");

    QFile::remove(second + "/Corvano/Vantrel.conf");
    // With no machine-wide file giving a language, the built-in default is used.
    EXPECT_EQ(load("").CurrentLanguage, "vt_en.int");
}

}  // namespace
}  // namespace vantrel
