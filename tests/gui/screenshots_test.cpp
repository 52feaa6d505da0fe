// Every window of the dial-up and report parts as a user sees it, saved for review: on the
// platform, theme and scale the test runs with (see tests/gui/CMakeLists.txt).

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "dialup/dialer.h"
#include "dialup/dialer_host.h"
#include "gui/crash_report_dialog.h"
#include "gui/dialer_window.h"
#include "gui/update_status_window.h"
#include "gui/widget_update_ui.h"
#include "screenshot.h"
#include "support/scoped_settings.h"
#include "support/scripted_dial_up.h"
#include "support/wait_until.h"

namespace vantrel {
namespace {

// The window must show more than a flat colour: text, a frame, buttons.
void expectDrawn(const QImage& image, QWidget* window) {
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), window->width());
    EXPECT_GT(test::colourCount(image), 20);
}

struct Host : DialerHost {
    bool downloadsWaiting() const override { return true; }
    void startParked() override {}
    void resumeRunning() override {}
    void dropParked() override {}
    void showStatus(const QString&) override {}
    void showMessage(const QString&) override {}
};

class DialerScreens : public ::testing::Test {
protected:
    DialerScreens() { test::publishDialUpSettings("Home ISP (PPPoE)", 3); }
    test::ScopedSettings restore;
    qint64 now = 0;
    test::ScriptedDialUp line;
    Host host;
    Dialer dialer{line, host, [this] { return now; }};
    DialerWindow window{dialer};
};

TEST_F(DialerScreens, Dialling) {
    dialer.startWithDialing();
    line.progressTo("Using Device: ttyUSB0 - Modem");
    expectDrawn(test::screenshot(&window, "dialer-dialling"), &window);
}

TEST_F(DialerScreens, CountingDownAfterABusyLine) {
    dialer.startWithDialing();
    line.fail(DialFailureKind::ModemBusy);
    for (int i = 0; i <= 12; ++i) {
        now += Dialer::kTickMs;
        dialer.tick();
    }
    ASSERT_EQ(dialer.view().system, "Waiting between redial attempts - 7 sec");
    expectDrawn(test::screenshot(&window, "dialer-countdown"), &window);
}

TEST_F(DialerScreens, GivenUp) {
    dialer.startWithDialing();
    window.show();
    window.activateWindow();
    line.fail(DialFailureKind::UnknownProfile, "UnknownConnection",
              "NetworkManager has no connection profile named \"Home ISP (PPPoE)\"");
    dialer.setWindowActive(true);
    now += Dialer::kTickMs;
    dialer.tick();
    ASSERT_EQ(dialer.state(), Dialer::kFinished);
    expectDrawn(test::screenshot(&window, "dialer-given-up"), &window);
}

const char* const kReport =
    "Exception\n"
    "Vantrel: 0.1.0 /usr/bin/vantrel\n"
    "System : Linux Debian GNU/Linux 12 (bookworm), Version: 6.1.0-18-amd64, "
    "\"#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1\"\n"
    "Processor= 4 Architecture= x86_64\n"
    "Signal: SIGSEGV (11), code 1\n"
    "Address: 0x0000000000000010\n"
    "Process: 4242, thread 4242 (main)\n"
    "Time: 2024-03-01 10:15:00 UTC (1709288100)\n"
    "Registers\n"
    "RAX=0x0000000000000000 RBX=0x00007ffc5d3e2a10 RCX=0x0000000000000003 "
    "RDX=0x000055d0c3a1e2f0\n"
    "RIP=0x000055d0c1b2c7b7 EFL=0x0000000000010246 ERR=0x0000000000000006 "
    "TRAPNO=0x000000000000000e\n"
    "Stack\n"
    "#00 0x000055d0c1b2c7b7 /usr/bin/vantrel+0x1427b7\n"
    "#01 0x00007f2c74a1b2c3 /usr/lib/x86_64-linux-gnu/libQt6Core.so.6+0x2f62c3\n"
    "Modules\n"
    "55d0c19ea000-55d0c1d31000 r-xp 00046000 fe:00 5465060 /usr/bin/vantrel\n"
    "Raw stack 0x00007ffc5d3e29f0 - 0x00007ffc5d3e2a00\n"
    "0x00007ffc5d3e29f0: 0x000055d0c1b2c673\n";

TEST(ReportScreens, CrashReportAtTheNextStart) {
    CrashReportDialog dialog({"/tmp/crash-20240301-101500-4242.txt", kReport, "10:15:00: AddUrl"});
    expectDrawn(test::screenshot(&dialog, "crash-report"), &dialog);
}

TEST(ReportScreens, ExceptionBox) {
    QTimer::singleShot(0, qApp, [] { throw std::runtime_error("the list could not be sorted"); });
    QMessageBox* box = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        box = qApp->findChild<QMessageBox*>("ExceptionBox");
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "ExceptionBox") box = static_cast<QMessageBox*>(w);
        return box != nullptr;
    }));
    expectDrawn(test::screenshot(box, "exception-box"), box);
    box->button(QMessageBox::No)->click();
}

TEST(UpdateScreens, StatusWindow) {
    UpdateStatusWindow window;
    window.setStatus("Connecting to vantrel.example:443 (203.0.113.7)...");
    expectDrawn(test::screenshot(&window, "update-status"), &window);
}

QWidget* topLevel(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}

TEST(UpdateScreens, NewVersionAndMostRecentVersion) {
    WidgetUpdateUi ui;
    ui.askOpenNewVersion(
        "New version found:\n3.9\nDo you want to download and install it?\n\n"
        "https://vantrel.example/download",
        [](bool) {});
    QWidget* box = nullptr;
    ASSERT_TRUE(test::waitUntil([&] { return (box = topLevel("NewVersionBox")) != nullptr; }));
    expectDrawn(test::screenshot(box, "update-new-version"), box);
    box->close();
    ui.showUpToDate("You have the most recent version of Vantrel.");
    ASSERT_TRUE(test::waitUntil([&] { return (box = topLevel("UpToDateBox")) != nullptr; }));
    expectDrawn(test::screenshot(box, "update-up-to-date"), box);
    box->close();
}

}  // namespace
}  // namespace vantrel
