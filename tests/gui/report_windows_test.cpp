// The crash report windows as a user meets them: a slot that throws gets one box, a report
// left by a crash is offered once at the next start, and nothing reaches the mail program
// unless the user sends it, and then only what the window showed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "common/settings_record.h"
#include "gui/crash_report_dialog.h"
#include "report/crash_reports.h"
#include "support/scoped_environment.h"
#include "support/scoped_settings.h"
#include "support/temp_home.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

// Collects visible top-level widgets whose object name is "ExceptionBox", cast to QMessageBox
// without a check.
QList<QMessageBox*> exceptionBoxes() {
    QList<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "ExceptionBox" && widget->isVisible())
            boxes << static_cast<QMessageBox*>(widget);
    return boxes;
}

TEST(ExceptionBoxTest, AThrowingSlotGetsOneBoxAndAThrowMeanwhileNone) {
    // A zero-delay timer makes the lambda throw from inside the event loop.
    auto throwLater = [](const char* what) {
        QTimer::singleShot(0, qApp, [what] { throw std::runtime_error(what); });
    };
    throwLater("first");
    ASSERT_TRUE(test::waitUntil([] { return exceptionBoxes().size() == 1; }));
    QMessageBox* box = exceptionBoxes().first();
    // The box text opens with the exception's type and message followed by a blank line.
    EXPECT_TRUE(box->text().startsWith("std::runtime_error: first\n\n"));
    EXPECT_TRUE(box->text().endsWith("Do you want to send the exception information to Corvano?"));

    throwLater("second");
    // A predicate that never holds turns waitUntil into a 200 ms pause, long enough for the second
    // throw to have been handled.
    test::waitUntil([] { return false; }, 200);
    EXPECT_EQ(exceptionBoxes().size(), 1);

    // Once the box is answered a later throw gets a box again, so a throw is only swallowed while
    // a box is shown.
    box->button(QMessageBox::No)->click();
    ASSERT_TRUE(test::waitUntil([] { return exceptionBoxes().isEmpty(); }));
    throwLater("third");
    ASSERT_TRUE(test::waitUntil([] { return exceptionBoxes().size() == 1; }));
    exceptionBoxes().first()->button(QMessageBox::No)->click();
}

// A shell script named xdg-email is placed first on PATH; it writes each argument followed by a
// NUL byte into home/mailed, so arguments containing newlines come back intact.
class CrashDialogTest : public ::testing::Test {
protected:
    CrashDialogTest() {
        test::writeFile(home.path() + "/bin/xdg-email",
                        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"" +
                            home.path().toUtf8() + "/mailed\"\n");
        // Owner read and execute only, enough for the shell to run the script.
        QFile::setPermissions(home.path() + "/bin/xdg-email",
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        folder = home.dataHome() + "/Corvano/Vantrel/crash/";
        report = folder + "crash-20240301-101500-4242.txt";
        test::writeFile(report,
                        "Exception\nVantrel: 0.1.0 /usr/bin/vantrel\nSignal: SIGSEGV (11), code 1\n"
                        "Address: 0x0000000000000010\nModules\n"
                        "Raw stack 0x00007ffc00000000 - 0x00007ffc00000008\n"
                        "0x00007ffc00000000: 0x0000000000000000\n");
        // The log beside the report holds a cookie, which must never reach the mail and which
        // shows masked once the log is included.
        test::writeFile(CrashReports::logOf(report), "10:15:00: Cookie: sid=1234\n");
    }

    // Waits up to 20 s for the script's file; an empty list means nothing was sent. Splitting
    // "a\0b\0" on NUL gives "a", "b", "", so the trailing empty entry is dropped.
    QStringList mailed() {
        const QString file = home.path() + "/mailed";
        if (!test::waitUntil([&] { return QFileInfo(file).size() > 0; }, 20000)) return {};
        QStringList list = QString::fromUtf8(test::readFile(file)).split(QChar(0));
        list.removeLast();
        return list;
    }

    // Removes '&' mnemonic markers before comparing, so "&Discard" matches "Discard"; null when no
    // button matches.
    QPushButton* button(QWidget* dialog, const QString& text) {
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->text().remove('&') == text) return b;
        return nullptr;
    }

    test::TempHome home;
    // Built after `home`, whose path it needs; the fake script's folder goes in front of the old
    // PATH.
    test::ScopedEnvironment path{"PATH", home.path().toUtf8() + "/bin:" + qgetenv("PATH")};
    test::ScopedSettings settings;
    QString folder;
    QString report;
};

TEST_F(CrashDialogTest, AReportIsOfferedOnceAndDiscardSendsNothing) {
    // The second call finds nothing to offer, and by default the mail text holds neither the raw
    // stack nor the log.
    auto* dialog = CrashReportDialog::offerPending(folder);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(CrashReportDialog::offerPending(folder), nullptr);
    EXPECT_FALSE(dialog->mailText().contains("Raw stack"));
    EXPECT_FALSE(dialog->mailText().contains("sid"));

    // Discard removes the report and its log from the folder; after a 300 ms pause no mail file
    // exists.
    button(dialog, "Discard")->click();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
    test::waitUntil([] { return false; }, 300);
    EXPECT_FALSE(QFile::exists(home.path() + "/mailed"));
}

TEST_F(CrashDialogTest, SendHandsOnExactlyWhatTheWindowShows) {
    auto* dialog = CrashReportDialog::offerPending(folder);
    ASSERT_NE(dialog, nullptr);
    // Both extra-content boxes start unchecked; checking them adds the raw stack and the log, with
    // the cookie's value masked as "***".
    auto boxes = dialog->findChildren<QCheckBox*>();
    ASSERT_EQ(boxes.size(), 2);
    for (QCheckBox* box : boxes) {
        EXPECT_FALSE(box->isChecked());
        box->setChecked(true);
    }
    const QString shown = dialog->findChild<QPlainTextEdit*>()->toPlainText();
    EXPECT_TRUE(shown.contains("Raw stack"));
    EXPECT_TRUE(shown.contains("Cookie: ***"));
    button(dialog, "Send...")->click();
    const QStringList arguments = mailed();
    // Argument 2 is built from the report's version line and fault address, argument 4 is exactly
    // the text the window showed, and argument 5 is the address from settings.
    ASSERT_EQ(arguments.size(), 6);
    EXPECT_EQ(arguments[2], "Vantrel: 0.1.0 Exception at 0x0000000000000010");
    EXPECT_EQ(arguments[4], shown);
    EXPECT_EQ(arguments[5], CurrentSettings()->CrashReportMailTo);
}

}  // namespace
}  // namespace vantrel
