/*
 * Checks that the export dialog starts from the stored export settings, that moving fields between
 * its two lists changes the field string, and that exporting writes the file and stores the
 * choices back. Settings are published and a one-record history file is written into the fixture's
 * data folder before the dialog is built over the organiser's history.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QPushButton>

#include "gui/export_dialog.h"
#include "gui_fixture.h"
#include "organise/history_format.h"
#include "support/screenshots.h"

namespace vantrel {
namespace {

class ExportDialogTest : public test::GuiTest {};

TEST_F(ExportDialogTest, ShowsTheStoredChoicesAndExportsWithThem) {
    TDataRec settings = *CurrentSettings();
    // A string of field digits in display order: "215" chooses three fields, with File path first
    // and Project creation date last.
    settings.ExpFields = "215";
    settings.ExpFormat = 1;
    settings.ExpPeriod = true;
    settings.ExpSince = 45292;  // 2024-01-01
    settings.ExpTo = 45322;     // 2024-01-31
    PublishSettings(settings);
    THistoryRecord r;
    r.ID = 1;
    r.State = THistoryRecord::kCompletedOnly;
    // The .75 fraction puts the record late on the final day of the period, and it must still be
    // exported.
    r.Date = 45322.75;  // the last day of the range, in the evening
    r.URL = "http://example.com/x.zip";
    r.Folder = "/d/";
    r.FileName = "x.zip";
    test::writeFile(dataFolder() + "history.dat", *HistoryFormat::encode(r));

    TdlgExport dialog(organiser->history());
    auto* chosen = dialog.findChild<QListWidget*>("lbChosen");
    auto* available = dialog.findChild<QListWidget*>("lbAvailable");
    // With three of the six fields chosen, three stay available.
    ASSERT_EQ(chosen->count(), 3);
    EXPECT_EQ(chosen->item(0)->text(), "File path");
    EXPECT_EQ(chosen->item(2)->text(), "Project creation date");
    EXPECT_EQ(available->count(), 3);
    EXPECT_EQ(dialog.findChild<QComboBox*>("cbFormat")->currentText(), "CSV");
    EXPECT_TRUE(dialog.findChild<QDateEdit*>("dtpSince")->isEnabled());
    EXPECT_EQ(dialog.findChild<QDateEdit*>("dtpTo")->date(), QDate(2024, 1, 31));
    test::saveScreenshot(&dialog, "export");

    // Comment to the chosen ones; the date off the list.
    ASSERT_EQ(available->item(0)->text(), "Comment");
    available->setCurrentRow(0);
    dialog.findChild<QPushButton*>("btnAdd")->click();
    chosen->setCurrentRow(2);
    dialog.findChild<QPushButton*>("btnRemove")->click();
    // Adding Comment appends 3 and removing the third chosen field drops 5, so "215" becomes
    // "2153" and then "213".
    EXPECT_EQ(dialog.options().fields, "213");

    const QString path = home.path() + "/history.csv";
    ASSERT_TRUE(dialog.exportTo(path));
    // Format 1 writes semicolon-separated columns with CRLF line ends; the Comment column is empty
    // for this record.
    EXPECT_EQ(test::readFile(path), "File path;Project URL;Comment\r\n/d/x.zip;http://example.com/x.zip;\r\n");
    // Exporting writes both the new field string and the export path back into the published
    // settings.
    EXPECT_EQ(CurrentSettings()->ExpFields, "213");
    EXPECT_EQ(CurrentSettings()->ExpLastDir, path);
}

}  // namespace
}  // namespace vantrel
