// The download properties dialog: what it shows for a job, how the file name and comment
// follow the address, the scheduler fields, and what OK leaves in the private job.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "common/message_table.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "gui/properties_dialog.h"
#include "support/scoped_settings.h"
#include "support/screenshots.h"

namespace vantrel {
namespace {

// Each test gets its own dialog, built after these settings are published, with its private job
// set to the default folder and the name "download.dat" before any test code runs.
class PropertiesDialogTest : public ::testing::Test {
protected:
    // PublishSettings comes before the dialog is constructed, and the dialog is handed
    // CurrentSettings(), so the default folder it starts from is the one set here; the histories
    // fill the path and user name drop-downs.
    PropertiesDialogTest() {
        TDataRec settings;
        settings.DefFolder = "/home/me/Downloads/";
        settings.UseDownloadQueue = false;
        PublishSettings(settings);
        TdlgProp::Histories histories;
        histories.path = EntryHistory(QStringList{"/home/me/Downloads/", "/srv/iso/"});
        histories.user = EntryHistory(QStringList{"anonymous"});
        dialog = std::make_unique<TdlgProp>(CurrentSettings(), histories);
        // The folder and name are written into the dialog's own job after construction; the OK
        // test relies on FFolder still being this folder afterwards.
        job().FFolder = "/home/me/Downloads/";
        job().FName = "download.dat";
    }

    // A reference to the dialog's own job, so writes before open() shape what the dialog shows and
    // reads after OK see what it stored.
    TDClass& job() { return dialog->job(); }
    // A widget missing under `name` fails the current test with that name in the message.
    template <typename T>
    T* child(const char* name) {
        T* widget = dialog->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QComboBox* path() { return child<QComboBox>("edtPath"); }
    // keyClicks sends each character as a keystroke, after selectAll, so the text replaces what
    // was there and arrives as a user's typing would; the tests use QLineEdit::setText where the
    // change must not look typed.
    void type(const char* name, const QString& text) {
        auto* edit = child<QLineEdit>(name);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Matches the tab text exactly, padding spaces included (" Scheduler "), and gives null when
    // no tab has that title.
    QWidget* tabPage(const QString& title) {
        auto* tabs = dialog->findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == title) return tabs->widget(i);
        return nullptr;
    }

    // Declared before `dialog`, so it is destroyed after the dialog, since members are destroyed
    // in reverse order.
    test::ScopedSettings restore;
    std::unique_ptr<TdlgProp> dialog;
};

TEST_F(PropertiesDialogTest, NameAndCommentFollowTheAddressUntilEdited) {
    dialog->setMode(TdlgProp::kNew);
    dialog->open();
    EXPECT_EQ(dialog->windowTitle(), "Create new Project");
    type("edtComment", "http://");
    type("edtURL", "http://host/dir/a.zip");
    EXPECT_EQ(path()->currentText(), "/home/me/Downloads/a.zip");
    EXPECT_EQ(child<QLineEdit>("edtComment")->text(), "http://host/dir/a.zip");

    // With a query "file=b.zip" the name comes from the parameter's value, not from "get.php".
    type("edtURL", "http://host/get.php?file=b.zip");
    EXPECT_EQ(path()->currentText(), "/home/me/Downloads/b.zip");

    // Once the user named the file and wrote a comment, the address leaves them alone.
    path()->setEditText("/srv/iso/mine.zip");
    type("edtComment", "my note");
    type("edtURL", "http://host/other.iso");
    EXPECT_EQ(path()->currentText(), "/srv/iso/mine.zip");
    EXPECT_EQ(child<QLineEdit>("edtComment")->text(), "my note");
    test::saveScreenshot(dialog.get(), "properties-new");
}

// The address is first typed without a scheme, so name and comment follow it; setText then adds a
// login. On OK the login moves into UserName and Password and the stored address loses it.
TEST_F(PropertiesDialogTest, OkCleansTheAddressAndReportsWithoutANestedLoop) {
    dialog->open();
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    type("edtURL", "ftpserver/pub/a.zip");
    child<QLineEdit>("edtURL")->setText("ftp://joe:pw@ftpserver/pub/a.zip");
    child<QPushButton>("btnOK")->click();

    // finished is counted right after click(), so the dialog reports kOk within that call.
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.first().first().toInt(), TdlgProp::kOk);
    EXPECT_EQ(job().URL(), "ftp://ftpserver/pub/a.zip");
    EXPECT_EQ(job().UserName, "joe");
    EXPECT_EQ(job().Password, "pw");
    EXPECT_EQ(job().FFolder, "/home/me/Downloads/");
    EXPECT_EQ(job().FName, "a.zip");
    // The comment followed the typing and keeps what it showed; the login never reaches it.
    EXPECT_EQ(job().Comment, "ftpserver/pub/a.zip");
    EXPECT_TRUE(dialog->changes().address);
    EXPECT_TRUE(dialog->changes().comment);
}

TEST_F(PropertiesDialogTest, APrefixAloneKeepsTheDialogOpen) {
    dialog->open();
    QSignalSpy finished(dialog.get(), &QDialog::finished);
    // Only a repeated scheme prefix: OK shows a message box owned by the dialog with message 266
    // instead of closing.
    child<QLineEdit>("edtURL")->setText("http://http://");
    child<QPushButton>("btnOK")->click();
    EXPECT_TRUE(finished.isEmpty());
    EXPECT_TRUE(dialog->isVisible());
    auto* box = dialog->findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), Msg(266));
    box->close();

    // "http://" is a valid default.
    TdlgProp defaults(CurrentSettings(), {});
    defaults.setMode(TdlgProp::kDefaults);
    defaults.open();
    QSignalSpy closed(&defaults, &QDialog::finished);
    defaults.findChild<QPushButton*>("btnOK")->click();
    EXPECT_EQ(closed.size(), 1);
    EXPECT_EQ(defaults.job().FName, "");
}

// Day 31 with month 4 is loaded and shown as 30, the last day of April; with SchedMode 5 neither
// the weekday nor the day field is enabled.
TEST_F(PropertiesDialogTest, SchedulerFieldsFollowTheInterval) {
    job().SetSchedule(true);
    job().SchedMode = 5;
    job().SchedMonth = 4;
    job().SchedDay = 31;
    dialog->open();
    auto* tabs = dialog->findChild<QTabWidget*>();
    tabs->setCurrentWidget(tabPage(" Scheduler "));
    EXPECT_FALSE(child<QComboBox>("cbWeekday")->isEnabled());
    EXPECT_FALSE(child<QSpinBox>("edtDay")->isEnabled());
    EXPECT_EQ(dialog->findChild<QSpinBox*>("edtDay")->value(), 30);  // April has 30 days
    test::saveScreenshot(dialog.get(), "properties-scheduler-every");

    // Index 0 enables the day and month fields; choosing the second month limits the day to
    // February's length in the current year, 28 or 29, which is computed here so leap years pass
    // too.
    child<QComboBox>("cbIntervals")->setCurrentIndex(0);  // once
    EXPECT_FALSE(child<QComboBox>("cbWeekday")->isEnabled());
    EXPECT_TRUE(child<QSpinBox>("edtDay")->isEnabled());
    EXPECT_TRUE(child<QComboBox>("cbMonth")->isEnabled());
    child<QComboBox>("cbMonth")->setCurrentIndex(1);
    const int february = QDate(QDate::currentDate().year(), 2, 1).daysInMonth();
    EXPECT_EQ(child<QSpinBox>("edtDay")->maximum(), february);
    test::saveScreenshot(dialog.get(), "properties-scheduler-once");

    // The remaining tabs are shown only to save their pictures.
    tabs->setCurrentWidget(tabPage(" Passwords "));
    test::saveScreenshot(dialog.get(), "properties-passwords");
    tabs->setCurrentWidget(tabPage(" Log "));
    test::saveScreenshot(dialog.get(), "properties-log");
}

// A job marked Deleted opens without the Start button, the set-as-default box and the Scheduler
// and Log tabs, under the properties title instead of the new-project one.
TEST_F(PropertiesDialogTest, TheTrashCanShowsNoStartSchedulerOrLog) {
    job().Deleted = true;
    job().SetURL("http://host/a.zip");
    job().FName = "a.zip";
    dialog->open();
    auto* tabs = dialog->findChild<QTabWidget*>();
    EXPECT_FALSE(child<QPushButton>("btnStart")->isVisible());
    EXPECT_FALSE(child<QCheckBox>("cbSetAsDefault")->isVisible());
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(tabPage(" Scheduler "))));
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(tabPage(" Log "))));
    EXPECT_EQ(dialog->windowTitle(), "Vantrel Project Properties");
    test::saveScreenshot(dialog.get(), "properties-trash-can");
}

}  // namespace
}  // namespace vantrel
