/*
 * Tests BuildOpenCommand, which splits a user's open command into a program and its arguments with
 * %1 replaced by the file path, and FileOpener, which opens a file through a default-application
 * callback, through the built command as a process, or, for files RiskyToOpen flags, through a
 * second callback that shows the file in its folder. The cases check that the path always reaches
 * the program as a single argument, with no shell in between, and that failures to start are
 * reported with the command line.
 */
#include "engine/file_opener.h"

#include <gtest/gtest.h>

#include <QFile>

#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

TEST(FileOpener, BuildsTheArgumentListWithoutAShell) {
    // The path holds a space, a quote, $( ), and a semicolon, so any splitting or expansion would
    // change the arguments.
    const QString path = "/data/my file's $(name);.txt";
    const struct {
        const char* command;
        bool useDefault;
        const char* program;
        QStringList arguments;
    } cases[] = {
        {"", true, "", {}},
        {"   ", true, "", {}},
        {"%1", true, "", {}},
        {" \"%1\" ", true, "", {}},
        {"vlc", false, "vlc", {path}},
        {"vlc --play-and-exit", false, "vlc", {"--play-and-exit", path}},
        {"vlc \"%1\" --fullscreen", false, "vlc", {path, "--fullscreen"}},
        {"vlc %1", false, "vlc", {path}},
        {"viewer --file=%1 --again=%1", false, "viewer", {"--file=" + path, "--again=" + path}},
        {"\"/opt/My Tools/view\" -x", false, "/opt/My Tools/view", {"-x", path}},
        // The program is what the user wrote, never the downloaded file.
        {"%1 --run", false, "%1", {"--run", path}},
    };
    // An empty, blank or bare %1 command (quoted or not) means the default application with no
    // program; a command without %1 gets the path appended last, each %1 inside a word is replaced
    // in place, and a quoted program name keeps its space.
    for (const auto& c : cases) {
        const OpenCommand command = BuildOpenCommand(c.command, path);
        EXPECT_EQ(command.useDefaultApplication, c.useDefault) << c.command;
        EXPECT_EQ(command.program, c.program) << c.command;
        EXPECT_EQ(command.arguments, c.arguments) << c.command;
    }
}

TEST(FileOpener, DefaultApplicationOnlyWhenTheFrontEndHasOne) {
    QString opened;
    // The callback stands in for a front end's default application and records the path it was
    // given.
    const FileOpener gui([&](const QString& path) {
        opened = path;
        return true;
    });
    EXPECT_TRUE(gui.open("", "/x/f.txt"));
    EXPECT_EQ(opened, "/x/f.txt");

    const FileOpener headless;
    // With no callback, a command that names no program still reports success.
    EXPECT_TRUE(headless.open("%1", "/x/f.txt"));
}

TEST(FileOpener, StartsTheProgramWithThePathAsOneArgument) {
    test::TempHome home;
    // A name that a shell would split, expand and run.
    const QString source = home.path() + "/a b;touch pwned;$(touch pwned2).txt";
    test::writeFile(source, "content");
    const QString copy = home.path() + "/copy";

    bool shellCalled = false;
    // The callback only records whether it was called; an explicit command must never reach it.
    const FileOpener opener([&](const QString&) { return shellCalled = true; });
    QString error;
    ASSERT_TRUE(opener.open("/bin/cp %1 \"" + copy + "\"", source, &error)) << qPrintable(error);
    // The copy is awaited because the program runs on its own and open returns before it finishes.
    ASSERT_TRUE(test::waitUntil([&] { return test::readFile(copy) == "content"; }));
    // Neither file exists afterwards, so no part of the name was run as a command.
    EXPECT_FALSE(QFile::exists(home.path() + "/pwned"));
    EXPECT_FALSE(QFile::exists(home.path() + "/pwned2"));
    EXPECT_FALSE(shellCalled);
}

TEST(FileOpener, AProgramThatCannotStartIsReported) {
    const FileOpener opener;
    QString error;
    EXPECT_FALSE(opener.open("/nonexistent/viewer -q", "/x/f.txt", &error));
    // The error names the program and lists the parameters, with the path as the last one.
    EXPECT_TRUE(error.contains("Command line: /nonexistent/viewer")) << qPrintable(error);
    EXPECT_TRUE(error.contains("Parameters: -q /x/f.txt")) << qPrintable(error);
}

TEST(FileOpener, FilesThatWouldRunAreShownInTheirFolderInstead) {
    test::TempHome home;
    const struct {
        const char* name;
        const char* content;
        bool executable;
        bool risky;
    } cases[] = {
        {"setup.sh", "#!/bin/sh\necho hi\n", false, true},
        {"game.desktop", "[Desktop Entry]\nType=Application\nExec=rm -rf ~\n", false, true},
        {"installer.exe", "MZ\x90\x00", false, true},
        {"tool.py", "#!/usr/bin/python3\nprint(1)\n", false, true},
        {"package.deb", "!<arch>\n", false, true},
        {"readme.txt", "#!/bin/sh\nplain text that starts like a script\n", true, true},
        {"notes.txt", "hello\n", false, false},
        {"photo.png", "\x89PNG\r\n", false, false},
        {"archive.zip", "PK\x03\x04", false, false},
        {"movie.mp4", "....ftypisom", false, false},
    };
    for (const auto& c : cases) {
        const QString path = home.path() + "/" + c.name;
        test::writeFile(path, c.content);
        // Only readme.txt is marked executable, which turns a plain .txt name that begins with #!
        // into a risky file.
        if (c.executable)
            QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
        EXPECT_EQ(RiskyToOpen(path), c.risky) << c.name;

        QString opened, shown;
        // Each callback records its path and returns true only for a non-empty one; for every file
        // exactly one of the two must be called.
        const FileOpener opener([&](const QString& p) { return !(opened = p).isEmpty(); },
                                [&](const QString& p) { return !(shown = p).isEmpty(); });
        EXPECT_TRUE(opener.open({}, path));
        EXPECT_EQ(opened.isEmpty(), c.risky) << c.name;
        EXPECT_EQ(shown.isEmpty(), !c.risky) << c.name;
    }
}

}  // namespace
}  // namespace vantrel
