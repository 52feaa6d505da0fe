// The texts the queue gives the status bar, the tray and the tool bar.

#include "shell/status_texts.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "common/display_formats.h"
#include "common/message_table.h"

namespace vantrel {
namespace {

// Fixes US English for each test so that group separators and decimal points in the expected texts
// are stable, then restores the C locale so later tests do not inherit it.
class StatusTextsTest : public ::testing::Test {
protected:
    StatusTextsTest() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~StatusTextsTest() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(StatusTextsTest, ThePanels) {
    // With an empty category the total panel stays blank; with a category name, the name replaces
    // "Projects" and the total is shown.
    const StatusTexts::Panels plain = StatusTexts::panels(12, {}, 40, 2, 5);
    EXPECT_EQ(plain.projects, "Projects: 12");
    EXPECT_TRUE(plain.total.isEmpty());
    EXPECT_EQ(plain.started, "Started: 2");
    EXPECT_EQ(plain.toBeStarted, "To be started: 5");
    const StatusTexts::Panels category = StatusTexts::panels(3, "Music", 40, 0, 0);
    EXPECT_EQ(category.projects, "Music: 3");
    EXPECT_EQ(category.total, "Total: 40");
}

// The last argument acts as a length limit. At 127 all five lines fit (69 characters). At 40 only
// the first two fit (31 characters), because adding the third line would reach 48, and a line is
// dropped whole rather than cut.
TEST_F(StatusTextsTest, TheTrayHintKeepsWholeLinesThatFit) {
    const QString all = StatusTexts::trayHint("Current speed:", 1536, 2, 3, 4, 127);
    EXPECT_EQ(all, "Current speed: 1.5 K\nStarted: 2\nTo be started: 3\nDownloaded 4\nVantrel");
    const QString short63 = StatusTexts::trayHint("Current speed:", 1536, 2, 3, 4, 40);
    EXPECT_EQ(short63, "Current speed: 1.5 K\nStarted: 2");
}

TEST_F(StatusTextsTest, TheToolBarHints) {
    // 3072 shows as 3.0 between the two message-table texts, so the limit is shown in units of
    // 1024.
    EXPECT_EQ(StatusTexts::speedLimitHint(3072), Msg(95) + " 3.0 " + Msg(97));
    EXPECT_EQ(StatusTexts::increaseHint(true), Msg(102));
    EXPECT_EQ(StatusTexts::decreaseHint(true), Msg(103));
    EXPECT_EQ(StatusTexts::increaseHint(false), Msg(104));
    EXPECT_EQ(StatusTexts::decreaseHint(false), Msg(105));
}

// Below 1000 the number gets two trailing spaces in place of a unit. 1000 and 1023 both round to
// 1.0 K, and megabytes take two decimals and keep the group separator.
TEST_F(StatusTextsTest, ShortSizes) {
    EXPECT_EQ(DisplayFormats::ShortSize(999), "999  ");
    EXPECT_EQ(DisplayFormats::ShortSize(1000), "1.0 K");
    EXPECT_EQ(DisplayFormats::ShortSize(1023), "1.0 K");
    EXPECT_EQ(DisplayFormats::ShortSize(1048576), "1.00 M");
    EXPECT_EQ(DisplayFormats::ShortSize(1536LL * 1048576), "1,536.00 M");
}

}  // namespace
}  // namespace vantrel
