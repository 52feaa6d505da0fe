#include "capture/clipboard_monitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/wait_until.h"

namespace vantrel {
namespace {

class FakeClipboard : public ClipboardMonitor::Clipboard {
public:
    std::optional<ClipboardMonitor::Contents> read() override {
        if (heldOpen) return std::nullopt;
        return contents;
    }
    void copy(const QString& text, bool secret = false) { contents = {true, secret, text}; }

    ClipboardMonitor::Contents contents;
    bool heldOpen = false;
};

// The monitor with its settings and its add path in memory.
struct MonitorFixture : ::testing::Test {
    MonitorFixture()
        : monitor(clipboard,
                  {
                      .monitorOn = [this] { return monitorOn; },
                      .lastSeen = [this] { return lastSeen; },
                      .storeLastSeen = [this](const QString& digest) { lastSeen = digest; },
                      .addWindowOpen = [this] { return addWindowOpen; },
                      .take =
                          [this](const QString& text) {
                              taken << text;
                              return true;
                          },
                  }) {}

    // Tells the monitor of a change and lets its check and the take run.
    void change() {
        monitor.changed();
        monitor.check();
        QCoreApplication::processEvents();
    }

    FakeClipboard clipboard;
    bool monitorOn = true;
    QString lastSeen;
    bool addWindowOpen = false;
    QStringList taken;
    ClipboardMonitor monitor;
};

TEST_F(MonitorFixture, OffersEachNewAddressOnce) {
    clipboard.copy("http://h/at-start.zip");
    monitor.start();
    monitor.check();
    QCoreApplication::processEvents();
    // What was there before the program started is only remembered.
    EXPECT_TRUE(taken.isEmpty());
    EXPECT_EQ(lastSeen, ClipboardMonitor::digestOf("http://h/at-start.zip"));
    EXPECT_TRUE(monitor.pasteAvailable());

    clipboard.copy("http://h/a.zip");
    change();
    change();
    EXPECT_EQ(taken, QStringList({"http://h/a.zip"}));
    // Other text in between does not make the same address new again.
    clipboard.copy("some words");
    change();
    clipboard.copy("http://h/a.zip");
    change();
    EXPECT_EQ(taken, QStringList({"http://h/a.zip"}));
    EXPECT_EQ(monitor.lastTakenText(), "http://h/a.zip");

    clipboard.copy("ftp://h/b.zip");
    change();
    EXPECT_EQ(taken, QStringList({"http://h/a.zip", "ftp://h/b.zip"}));
}

TEST_F(MonitorFixture, NeverStoresTheCopiedText) {
    lastSeen = "http://user:secret@h/old.zip";  // as an older version stored it
    clipboard.copy("http://user:secret@h/old.zip");
    monitor.start();
    EXPECT_FALSE(lastSeen.contains("secret"));
    monitor.check();
    clipboard.copy("http://user:secret@h/new.zip");
    change();
    EXPECT_EQ(taken, QStringList({"http://user:secret@h/new.zip"}));
    EXPECT_EQ(lastSeen.size(), 64);
    EXPECT_FALSE(lastSeen.contains("secret"));
}

TEST_F(MonitorFixture, LeavesAloneWhatItMustNotTake) {
    monitor.start();
    monitor.check();

    // Marked secret by a password manager: not even Paste.
    clipboard.copy("http://h/secret.zip", true);
    change();
    EXPECT_FALSE(monitor.pasteAvailable());
    // Text that does not begin with an address, however many it holds.
    clipboard.copy("see http://h/a.zip");
    change();
    EXPECT_TRUE(monitor.pasteAvailable());
    // Switched off.
    monitorOn = false;
    clipboard.copy("http://h/off.zip");
    change();
    monitorOn = true;
    // Held open by another program: skipped on this change.
    clipboard.copy("http://h/held.zip");
    clipboard.heldOpen = true;
    change();
    EXPECT_TRUE(taken.isEmpty());

    // Copied by the program itself: not offered back.
    clipboard.heldOpen = false;
    monitor.noteOwnCopy("http://h/own.zip");
    clipboard.copy("http://h/own.zip");
    change();
    EXPECT_TRUE(taken.isEmpty());
    EXPECT_EQ(monitor.lastTakenText(), "http://h/own.zip");
}

TEST_F(MonitorFixture, KeepsAnAddressWhileANewDownloadWaits) {
    monitor.start();
    monitor.check();
    addWindowOpen = true;
    clipboard.copy("http://h/a.zip");
    change();
    EXPECT_TRUE(taken.isEmpty());
    addWindowOpen = false;
    change();
    EXPECT_EQ(taken, QStringList({"http://h/a.zip"}));
}

TEST_F(MonitorFixture, ChecksWhenTheWindowGetsTheFocus) {
    monitor.start();
    monitor.check();
    // A desktop that tells only the focused program of changes: the copy made in another
    // program is found when the window is activated, and offered once.
    clipboard.copy("http://h/while-away.zip");
    monitor.windowActivated();
    ASSERT_TRUE(test::waitUntil([this] { return !taken.isEmpty(); }));
    monitor.windowActivated();
    QCoreApplication::processEvents();
    monitor.check();
    QCoreApplication::processEvents();
    EXPECT_EQ(taken, QStringList({"http://h/while-away.zip"}));
}

}  // namespace
}  // namespace vantrel
