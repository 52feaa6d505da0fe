// The options dialog: what it shows for the settings, what Apply, OK and Cancel hand on, the
// check that keeps it open on the page of a missing value, and a screenshot of every page.

#include "gui/options_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "support/scoped_environment.h"
#include "support/scoped_settings.h"
#include "support/screenshots.h"

namespace vantrel {
namespace {

// Publishes a record with chosen values and builds the dialog over CurrentSettings. Every
// settingsApplied record is collected in applied, so tests can count and inspect what Apply and OK
// hand on.
class OptionsDialogTest : public ::testing::Test {
protected:
    OptionsDialogTest() {
        // 65536 bytes shows as 64 in the KiB spin box.
        settings.MinHelpSize = 64 * 1024;
        // One entry per speed mode. The negative third entry belongs to SpeedMode 2, Medium, and
        // shows as a limit of 5 with the box unticked.
        settings.spTable = {1024, 3072, -5120, -1};
        settings.SpeedMode = 2;
        settings.UserAgent = "curl/8";
        settings.StartMostPriority = false;
        // A stored 3 shows as the fourth radio button, rbFTPProxy4.
        settings.FTPUseProxy = 3;
        settings.FTPProxAddr = "ftp-proxy.lan";
        settings.FTPProxPort = "2121";
        settings.FTPProxPswd = "secret";
        PublishSettings(settings);
        dialog = std::make_unique<TdlgOptions>(CurrentSettings());
        // Points the autostart file into the temporary home.
        dialog->setAutostartFile(home.path() + "/autostart/vantrel.desktop");
        // Only the first record of settingsApplied is kept.
        QObject::connect(
            dialog.get(), &TdlgOptions::settingsApplied,
            [this](const TDataRec& record, const TDataRec&) { applied.push_back(record); });
    }

    // EXPECT_NE rather than ASSERT, because ASSERT cannot be used in a function that returns a
    // value. A missing name fails the test and returns null.
    template <typename T>
    T* child(const char* name) {
        T* widget = dialog->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QPushButton* apply() { return child<QPushButton>("btnApply"); }

    TDataRec settings;
    // Declared before home and dialog, so it is destroyed after both.
    test::ScopedSettings restore;
    QTemporaryDir home;
    std::unique_ptr<TdlgOptions> dialog;
    std::vector<TDataRec> applied;
};

TEST_F(OptionsDialogTest, ShowsTheSettingsAndMasksPasswords) {
    dialog->open();
    EXPECT_EQ(dialog->windowTitle(), "Vantrel Options");
    EXPECT_EQ(dialog->currentPage(), OptionsPage::kConnection);
    EXPECT_EQ(child<QLabel>("lblTitle")->text(), Msg(236));
    EXPECT_EQ(dialog->helpTopic(), "OptGeneral");
    EXPECT_EQ(child<QSpinBox>("edtMinHelpSize")->value(), 64);
    EXPECT_TRUE(child<QRadioButton>("rbUseIdentification")->isChecked());
    EXPECT_EQ(child<QLineEdit>("edtUserAgent")->text(), "curl/8");
    // The combo is disabled while identification is chosen.
    EXPECT_FALSE(child<QComboBox>("cmbUserAgent")->isEnabled());

    // Medium's limit is switched off: its size shows, greyed.
    EXPECT_FALSE(child<QCheckBox>("cbLimitSpeed")->isChecked());
    EXPECT_EQ(child<QSpinBox>("edtSpeed")->value(), 5);
    EXPECT_FALSE(child<QSpinBox>("edtSpeed")->isEnabled());
    // StartMostPriority false shows as "Do not start next Project".
    EXPECT_EQ(child<QComboBox>("cmbQueueChoice")->currentText(), "Do not start next Project");

    EXPECT_TRUE(child<QRadioButton>("rbFTPProxy4")->isChecked());
    EXPECT_EQ(child<QLineEdit>("edtFTPProxAddr")->text(), "ftp-proxy.lan");
    for (const char* name :
         {"edtFTPProxPswd", "edtHTTPProxPswd", "edtRTSPProxPswd", "edtDialPassword"})
        EXPECT_EQ(child<QLineEdit>(name)->echoMode(), QLineEdit::Password) << name;
    // HTTPUseProxy is not set in the record, so the HTTP proxy address stays disabled.
    EXPECT_FALSE(child<QLineEdit>("edtHTTPProxAddr")->isEnabled());
    // Apply starts disabled: filling the dialog from the settings counts as no change.
    EXPECT_FALSE(apply()->isEnabled());

    // A group node shows its first page; the title and help topic follow.
    auto* tree = child<QTreeWidget>("tvOptions");
    // The group node lands on its first page, the HTTP one, and the title and help topic follow
    // it.
    tree->setCurrentItem(tree->findItems("Proxy server", Qt::MatchExactly).value(0));
    EXPECT_EQ(dialog->currentPage(), OptionsPage::kHttpProxy);
    EXPECT_EQ(child<QLabel>("lblTitle")->text(), Msg(242));
    EXPECT_EQ(dialog->helpTopic(), "Proxyserver");
    // The connection list is asked for once, when its page first shows.
    QSignalSpy profiles(dialog.get(), &TdlgOptions::dialProfilesWanted);
    dialog->showPage(OptionsPage::kDialUp);
    dialog->showPage(OptionsPage::kConnection);
    dialog->showPage(OptionsPage::kDialUp);
    // Three showings give one request: returning to the dial-up page does not ask again.
    EXPECT_EQ(profiles.size(), 1);
    // An empty list with false shows the missing label.
    dialog->setDialProfiles({}, false);
    EXPECT_TRUE(child<QLabel>("lblDialMissing")->isVisible());
    EXPECT_EQ(child<QLabel>("lblDialMissing")->text(), "NetworkManager " + Msg(179));
    dialog->setDialProfiles({"Mobile broadband", "Office DSL"}, true);
    EXPECT_FALSE(child<QLabel>("lblDialMissing")->isVisible());
    EXPECT_EQ(child<QComboBox>("cmbDialEntry")->count(), 2);
    // Filling the profile list is not a change of settings.
    EXPECT_FALSE(apply()->isEnabled());
    dialog->showPage(OptionsPage::kHttpProxy);

    QSignalSpy help(dialog.get(), &TdlgOptions::helpRequested);
    child<QPushButton>("btnHelp")->click();
    ASSERT_EQ(help.size(), 1);
    // The signal carries the topic of the page shown.
    EXPECT_EQ(help[0][0].toString(), "Proxyserver");
}

TEST_F(OptionsDialogTest, ApplyHandsOnTheChangeAndOkWithoutOneWritesNothing) {
    dialog->open();
    child<QSpinBox>("edtHTTPTimeOut")->setValue(120);
    // Any edit enables Apply.
    ASSERT_TRUE(apply()->isEnabled());

    // Each speed mode keeps what was typed for it while another is shown.
    child<QCheckBox>("cbLimitSpeed")->setChecked(true);
    EXPECT_TRUE(child<QSpinBox>("edtSpeed")->isEnabled());
    child<QSpinBox>("edtSpeed")->setValue(0);
    // Finds a radio button by its text, & mnemonic included; it returns null if there is none.
    const auto mode = [this](const QString& text) {
        for (QRadioButton* button : dialog->findChildren<QRadioButton*>())
            if (button->text() == text) return button;
        return static_cast<QRadioButton*>(nullptr);
    };
    // High has its own, unticked limit, so the box follows the mode shown.
    mode("&High")->click();
    EXPECT_FALSE(child<QCheckBox>("cbLimitSpeed")->isChecked());
    mode("&Medium")->click();
    EXPECT_TRUE(child<QCheckBox>("cbLimitSpeed")->isChecked());
    // Medium keeps the 0 typed for it.
    EXPECT_EQ(child<QSpinBox>("edtSpeed")->value(), 0);

    apply()->click();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].HTTPTimeOut, 120);
    // Medium's entry comes back as 1024 after 0 was typed with the limit ticked; the other entries
    // are unchanged.
    EXPECT_EQ(applied[0].spTable, (std::array<int, 4>{1024, 3072, 1024, -1}));
    EXPECT_EQ(applied[0].SpeedMode, 2);
    EXPECT_EQ(applied[0].UserAgent, "curl/8");
    // Untouched fields, the masked password among them, are handed on as they were.
    EXPECT_EQ(applied[0].FTPProxPswd, "secret");
    // Handing on the change disables Apply again.
    EXPECT_FALSE(apply()->isEnabled());

    // Nothing changed since: OK closes without writing again.
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    child<QPushButton>("btnOK")->click();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(applied.size(), 1u);
}

TEST_F(OptionsDialogTest, CancelWritesNothing) {
    dialog->open();
    child<QCheckBox>("cbClipboard")->setChecked(false);
    child<QPushButton>("btnCancel")->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(applied.empty());
    // Cancel leaves the published settings equal to the record the fixture published.
    EXPECT_TRUE(*CurrentSettings() == settings);
}

TEST_F(OptionsDialogTest, AMissingProxyAddressKeepsTheDialogOpenOnItsPage) {
    dialog->open();
    // Choosing the first HTTP proxy option enables the address field and the NTLM box.
    child<QRadioButton>("rbHTTPProxy1")->click();
    EXPECT_TRUE(child<QLineEdit>("edtHTTPProxAddr")->isEnabled());
    EXPECT_TRUE(child<QCheckBox>("cbNTLM")->isEnabled());
    child<QLineEdit>("edtHTTPProxPort")->setText("3128");
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    // OK with a port but no address fails the check.
    child<QPushButton>("btnOK")->click();

    // The dialog does not finish and hands on nothing.
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(applied.empty());
    EXPECT_EQ(dialog->currentPage(), OptionsPage::kHttpProxy);
    auto* box = dialog->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), Msg(242));
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    EXPECT_EQ(box->text(), "Invalid argument");
    // The focus is put on the missing field.
    EXPECT_EQ(dialog->focusWidget(), child<QLineEdit>("edtHTTPProxAddr"));
    test::saveScreenshot(box, "options-invalid-proxy");
    box->close();

    child<QLineEdit>("edtHTTPProxAddr")->setText("proxy.lan");
    // With an address filled in, OK passes, finishes once and hands on the change.
    child<QPushButton>("btnOK")->click();
    EXPECT_EQ(finished.size(), 1);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].HTTPUseProxy, 1);
    EXPECT_EQ(applied[0].HTTPProxAddr, "proxy.lan");
}

TEST_F(OptionsDialogTest, AutoDetectTakesTheProxyFromTheEnvironment) {
    const test::ScopedEnvironment http("http_proxy", "http://proxy.lan:3128/");
    // These variables are set empty, so only http_proxy can feed the detection, whatever
    // environment the tests run in.
    const test::ScopedEnvironment upper("HTTP_PROXY", QByteArray());
    const test::ScopedEnvironment ftp("ftp_proxy", QByteArray());
    const test::ScopedEnvironment upperFtp("FTP_PROXY", QByteArray());
    const test::ScopedEnvironment all("all_proxy", QByteArray());
    const test::ScopedEnvironment upperAll("ALL_PROXY", QByteArray());
    dialog->open();
    dialog->showPage(OptionsPage::kHttpProxy);
    child<QPushButton>("btnAutoDetect")->click();
    EXPECT_TRUE(child<QRadioButton>("rbHTTPProxy1")->isChecked());
    EXPECT_EQ(child<QLineEdit>("edtHTTPProxAddr")->text(), "proxy.lan");
    EXPECT_EQ(child<QLineEdit>("edtHTTPProxPort")->text(), "3128");
    EXPECT_TRUE(child<QLineEdit>("edtHTTPProxAddr")->isEnabled());
    // The RTSP page takes the same address.
    EXPECT_EQ(child<QLineEdit>("edtRTSPProxAddr")->text(), "proxy.lan");
    // The FTP page had its own proxy and the environment names none for it.
    EXPECT_EQ(child<QLineEdit>("edtFTPProxAddr")->text(), "ftp-proxy.lan");
    EXPECT_TRUE(apply()->isEnabled());
    child<QPushButton>("btnOK")->click();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].HTTPUseProxy, 1);
    EXPECT_EQ(applied[0].RTSPUseProxy, 1);
    // FTP keeps its stored choice of 3 and its password.
    EXPECT_EQ(applied[0].FTPUseProxy, 3);
    EXPECT_EQ(applied[0].FTPProxPswd, "secret");
}

TEST_F(OptionsDialogTest, EnablingFollowsTheBoxes) {
    dialog->open();
    auto* shutdown = child<QCheckBox>("cbShutdownOnExit");
    auto* hibernate = child<QCheckBox>("cbHibernate");
    EXPECT_FALSE(shutdown->isEnabled());
    // cbExitAt enables the shutdown box, and ticking that box enables hibernate: a chain.
    child<QCheckBox>("cbExitAt")->setChecked(true);
    EXPECT_TRUE(shutdown->isEnabled());
    EXPECT_FALSE(hibernate->isEnabled());
    shutdown->setChecked(true);
    EXPECT_TRUE(hibernate->isEnabled());

    EXPECT_FALSE(child<QCheckBox>("cbAddToQueue")->isEnabled());  // "Do not start next"
    child<QComboBox>("cmbQueueChoice")->setCurrentIndex(0);
    // Index 0 of the queue choice enables the add-to-queue box.
    EXPECT_TRUE(child<QCheckBox>("cbAddToQueue")->isEnabled());

    child<QCheckBox>("cbAttempts")->setChecked(false);
    // Unticking Attempts shows 0 and disables the field; ticking it again shows 10.
    EXPECT_EQ(child<QSpinBox>("edtAttempts")->value(), 0);
    EXPECT_FALSE(child<QSpinBox>("edtAttempts")->isEnabled());
    child<QCheckBox>("cbAttempts")->setChecked(true);
    EXPECT_EQ(child<QSpinBox>("edtAttempts")->value(), 10);

    // Switching between the file-type lists shows each list's own text.
    child<QRadioButton>("rbIgnoreTypes")->click();
    // memTypes is read through its plainText property, so the test does not depend on the widget's
    // class.
    EXPECT_EQ(dialog->findChild<QWidget*>("memTypes")->property("plainText").toString(),
              settings.IgnoringTypes);
    child<QRadioButton>("rbAcceptTypes")->click();
    EXPECT_EQ(dialog->findChild<QWidget*>("memTypes")->property("plainText").toString(),
              settings.AcceptingTypes);
}

// Each page is shown in turn, checked to be current and to have a title, and saved as a
// screenshot.
TEST_F(OptionsDialogTest, EveryPageLooksFinished) {
    const std::pair<OptionsPage, const char*> pages[] = {
        {OptionsPage::kConnection, "options-connection"},
        {OptionsPage::kSpeed, "options-speed"},
        {OptionsPage::kDialUp, "options-dial-up"},
        {OptionsPage::kShutdown, "options-disconnect-exit"},
        {OptionsPage::kStartup, "options-startup"},
        {OptionsPage::kCompletion, "options-completion"},
        {OptionsPage::kHttpProxy, "options-proxy-http"},
        {OptionsPage::kRtspProxy, "options-proxy-rtsp"},
        {OptionsPage::kFtpProxy, "options-proxy-ftp"},
        {OptionsPage::kIntegration, "options-integration"},
        {OptionsPage::kBrowsers, "options-browsers"},
        {OptionsPage::kClipboard, "options-clipboard"},
        {OptionsPage::kFileTypes, "options-file-types"},
        {OptionsPage::kAdvanced, "options-advanced"},
        {OptionsPage::kConfirmations, "options-confirmations"},
    };
    dialog->open();
    // The profiles are filled first, so the dial-up screenshot shows the list rather than the
    // missing label.
    dialog->setDialProfiles({"Mobile broadband", "Office DSL"}, true);
    for (const auto& [page, name] : pages) {
        dialog->showPage(page);
        EXPECT_EQ(dialog->currentPage(), page);
        EXPECT_FALSE(dialog->pageTitle(page).isEmpty()) << name;
        test::saveScreenshot(dialog.get(), name);
    }
}

}  // namespace
}  // namespace vantrel
