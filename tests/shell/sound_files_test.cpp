/*
 * Checks the helpers that take a stored ';'-separated list of sound files and pick the file for
 * one event, normalise the list to five entries for the sounds window, find a named sound on disk
 * and build the XDG sound folders. The event lookup and the five-entry round trip are
 * table-driven. The file lookup uses a fixture that lays out three folders of empty files in a
 * temporary directory, so each expected path shows which folder won.
 */
#include "shell/sound_files.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/scoped_environment.h"

namespace vantrel {
namespace {

using SoundFiles::SoundFileOf;

// A negative index, or one past the end, picks the last entry. Entries are taken by position, so
// an empty entry gives an empty name rather than falling through to a neighbour.
TEST(SoundFilesTest, AnEventTakesItsEntryOrTheLastOne) {
    struct Case {
        const char* sounds;
        int index;
        const char* file;
    };
    const Case cases[] = {
        {"a.wav;b.wav", 0, "a.wav"},
        {"a.wav;b.wav", 1, "b.wav"},
        {"a.wav;b.wav", 4, "b.wav"},   // past the last entry: the last
        {"a.wav;b.wav", -1, "b.wav"},  // the sounds window's "&Play" passes -1
        {"a;b;c;d;e", 2, "c"},
        {"a;b;c;d;e;f", 9, "f"},
        {"a;;c", 1, ""},  // an empty entry is no sound, not the next one
        {"a;b;", 3, ""},  // a trailing ";" makes an empty last entry
        {"", 0, ""},
        {"", -1, ""},
        {"/usr/share/sounds/x y.oga;b", 0, "/usr/share/sounds/x y.oga"},
    };
    // The streamed list and index name the failing case in the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(SoundFileOf(c.sounds, c.index), c.file) << c.sounds << " #" << c.index;
}

// Splitting then joining pads a short list by repeating its last entry and drops entries past the
// fifth. An empty list becomes five empty entries, hence four separators.
TEST(SoundFilesTest, TheWindowAlwaysGivesBackFiveEntries) {
    struct Case {
        const char* stored;
        const char* joined;
    };
    const Case cases[] = {
        {"a.wav;b.wav", "a.wav;b.wav;b.wav;b.wav;b.wav"},
        {"start.wav;start.wav;start.wav;start.wav;start.wav",
         "start.wav;start.wav;start.wav;start.wav;start.wav"},
        {"a;b;c;d;e;f", "a;b;c;d;e"},
        {"one.oga", "one.oga;one.oga;one.oga;one.oga;one.oga"},
        {"", ";;;;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundFiles::joinSounds(SoundFiles::splitSounds(c.stored)), c.joined) << c.stored;
}

// both.wav exists in the data folder and in the first sound folder, and theme.oga exists in both
// sound folders, so the order of the search shows in which path comes back.
class LocateSoundTest : public ::testing::Test {
protected:
    LocateSoundTest() {
        for (const char* folder : {"data", "sounds", "more"})
            QDir(dir.path()).mkpath(folder);
        for (const char* file : {"data/both.wav", "sounds/both.wav", "sounds/theme.oga",
                                 "more/theme.oga", "more/last.wav"}) {
            QFile f(dir.filePath(file));
            // The files are left empty; only their existence matters to the lookup.
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QString at(const char* path) const { return dir.filePath(path); }
    // Searches with data as the data folder and then sounds and more, in that order, as the sound
    // folders, each passed with a trailing slash.
    QString locate(const QString& name) const {
        return SoundFiles::locateSound(name, at("data") + "/",
                                       {at("sounds") + "/", at("more") + "/"});
    }

    // Removed with its contents when the fixture is destroyed, so each test starts from the same
    // layout.
    QTemporaryDir dir;
};

// The first match wins: the data folder beats sounds, and sounds beats more.
TEST_F(LocateSoundTest, ABareNameIsLookedForInTheDataFolderThenTheSoundFolders) {
    EXPECT_EQ(locate("both.wav"), at("data/both.wav"));
    EXPECT_EQ(locate("theme.oga"), at("sounds/theme.oga"));
    EXPECT_EQ(locate("last.wav"), at("more/last.wav"));
    EXPECT_EQ(locate("missing.wav"), "");
    EXPECT_EQ(locate(""), "");
    // A sound folder never yields a folder of that name.
    QDir(dir.path()).mkpath("more/folder.wav");
    EXPECT_EQ(locate("folder.wav"), "");
}

TEST_F(LocateSoundTest, ANameWithAFolderIsTakenAsItStands) {
    EXPECT_EQ(locate(at("more/theme.oga")), at("more/theme.oga"));
    // Not looked for anywhere else when it is missing where it says.
    EXPECT_EQ(locate(at("elsewhere/both.wav")), "");
    // With an empty data folder the search goes straight to the sound folders.
    EXPECT_EQ(SoundFiles::locateSound("both.wav", "", {at("sounds") + "/"}), at("sounds/both.wav"));
}

// Each folder gets sounds/ appended, XDG_DATA_HOME first and then the XDG_DATA_DIRS entries in
// order; the trailing slash on /usr/share/ is not doubled.
TEST(SoundFilesTest, TheSoundFoldersFollowTheXdgDataFolders) {
    // The scoped values are put back when the test ends, so other tests see the real environment.
    const test::ScopedEnvironment home("XDG_DATA_HOME", "/home/u/.local/share");
    const test::ScopedEnvironment dirs("XDG_DATA_DIRS", "/usr/local/share:/usr/share/");
    const QStringList folders = SoundFiles::xdgSoundFolders();
    EXPECT_EQ(folders, QStringList({"/home/u/.local/share/sounds/", "/usr/local/share/sounds/",
                                    "/usr/share/sounds/"}));
}

}  // namespace
}  // namespace vantrel
