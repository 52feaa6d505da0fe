#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

#include "gui/columns_dialog.h"
#include "gui/site_icon.h"
#include "gui/site_list_model.h"
#include "gui/site_manager_dialog.h"
#include "gui/site_properties_dialog.h"
#include "gui_fixture.h"
#include "organise/category_list.h"
#include "organise/site_table.h"
#include "support/screenshots.h"

namespace vantrel {
namespace {

// A small coloured square, as a site's icon.
QByteArray iconPng(const QColor& colour) {
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return SiteIcon::toPng(data);
}

class SiteManagerTest : public test::GuiTest {
protected:
    SiteManagerTest() {
        organiser->categories().Load(dataFolder() + "Category.dat");
        EXPECT_EQ(sites().open(), SiteTable::OpenResult::kOpened);
        add("https://cdimage.debian.org/debian-cd/", 4, "", TSiteRecord::kCategorySettings, 11,
            "Debian images", iconPng(QColor(215, 7, 81)));
        add("ftp://ftp.gnu.org", -5, "anonymous", TSiteRecord::kOwnFolder, 0, "GNU mirror", {},
            home.path() + "/GNU/");
        add("intranet.example.com", 2, "builder", TSiteRecord::kDefaultSettings, 0,
            "Nightly builds", iconPng(QColor(38, 120, 200)));
    }

    SiteTable& sites() { return organiser->sites(); }

    void add(const QString& text, int threads, const QString& user, int savetype, int category,
             const QString& description, const QByteArray& logo, const QString& folder = {}) {
        TSiteRecord site;
        site.setSite(text);
        site.threads = threads;
        site.username = user;
        site.password = user.isEmpty() ? QString() : "secret";
        site.savetype = savetype;
        site.categoryid = category;
        site.folder = folder;
        site.description = description;
        site.logo = logo;
        ASSERT_TRUE(sites().insert(site));
    }
};

TEST_F(SiteManagerTest, TheListShowsTheSites) {
    TdlgSiteManager manager(sites(), organiser->categories(), &values);
    SiteListModel& model = *manager.model();
    ASSERT_EQ(model.rowCount(), 3);
    // Sorted by site: the scheme first.
    EXPECT_EQ(model.index(0, SiteListModel::kSite).data().toString(), "ftp://ftp.gnu.org");
    EXPECT_EQ(model.index(0, SiteListModel::kThreads).data().toString(), "Unlimited");
    EXPECT_EQ(model.index(0, SiteListModel::kFolder).data().toString(), home.path() + "/GNU/");
    EXPECT_EQ(model.index(1, SiteListModel::kCategory).data().toString(), "Programs");
    EXPECT_EQ(model.index(2, SiteListModel::kThreads).data().toString(), "2");

    auto* edit = manager.findChild<QAction*>("tbEdit");
    auto* remove = manager.findChild<QAction*>("tbRemove");
    EXPECT_FALSE(edit->isEnabled());
    manager.list()->setCurrentIndex(model.index(1, 0));
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    test::saveScreenshot(&manager, "site-manager");

    manager.removeSelected();
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(manager.list()->currentIndex().row(), 0);

    // The column layout is kept.
    manager.list()->header()->hideSection(SiteListModel::kDescription);
    manager.done(QDialog::Accepted);
    TdlgSiteManager again(sites(), organiser->categories(), &values);
    EXPECT_TRUE(again.list()->header()->isSectionHidden(SiteListModel::kDescription));
}

TEST_F(SiteManagerTest, ThePropertiesStoreASite) {
    TdlgSiteProp dialog(sites(), organiser->categories(), TSiteRecord{});
    EXPECT_EQ(dialog.findChild<QLineEdit*>("edtSite")->text(), "http://");
    EXPECT_TRUE(dialog.findChild<QRadioButton*>("rbDefault")->isChecked());
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("cbLimit")->isChecked());
    EXPECT_EQ(dialog.findChild<QSpinBox*>("edtThreads")->value(), CurrentSettings()->DefThreads);

    dialog.findChild<QLineEdit*>("edtSite")->setText("https://Files.Example.org/Releases/");
    dialog.findChild<QLineEdit*>("edtUserName")->setText("me");
    dialog.findChild<QLineEdit*>("edtPassword")->setText("pw");
    dialog.findChild<QRadioButton*>("rbCategory")->setChecked(true);
    auto* category = dialog.findChild<QComboBox*>("cmbCategory");
    category->setCurrentIndex(category->findText("Multimedia"));
    dialog.findChild<QCheckBox*>("cbLimit")->setChecked(true);
    dialog.findChild<QSpinBox*>("edtThreads")->setValue(3);
    dialog.setIcon(iconPng(QColor(60, 160, 90)));
    test::saveScreenshot(&dialog, "site-properties-general");
    dialog.findChild<QTabWidget*>("pcSite")->setCurrentIndex(1);
    test::saveScreenshot(&dialog, "site-properties-additional");

    ASSERT_TRUE(dialog.store());
    const auto id = sites().findSite("https://files.example.org/releases/a.iso");
    ASSERT_TRUE(id);
    const TSiteRecord stored = *sites().row(*id);
    EXPECT_EQ(stored.protocol, "https://");
    EXPECT_EQ(stored.hostpath, "files.example.org/releases/");
    EXPECT_EQ(stored.domain, "files.example.org");
    EXPECT_EQ(stored.username, "me");
    EXPECT_EQ(stored.password, "pw");
    EXPECT_EQ(stored.savetype, TSiteRecord::kCategorySettings);
    EXPECT_EQ(stored.categoryid, 12);
    EXPECT_EQ(stored.threads, 3);
    EXPECT_FALSE(stored.logo.isEmpty());

    // Apply again edits the same row; the limit off keeps the number, negative.
    dialog.findChild<QCheckBox*>("cbLimit")->setChecked(false);
    ASSERT_TRUE(dialog.store());
    EXPECT_EQ(sites().count(), 4);
    EXPECT_EQ(sites().row(*id)->threads, -3);
}

TEST_F(SiteManagerTest, TheColumnChooserShowsHidesMovesAndSizes) {
    TdlgSiteManager manager(sites(), organiser->categories(), nullptr);
    QHeaderView* header = manager.list()->header();
    header->hideSection(SiteListModel::kThreads);
    TdlgColumns columns(header, {200, 60, 100, 100, 180, 180});
    QListWidget* list = columns.list();
    ASSERT_EQ(list->count(), SiteListModel::kColumnCount);
    EXPECT_EQ(list->item(0)->text(), "Site");
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    list->setCurrentRow(1);
    EXPECT_EQ(columns.findChild<QSpinBox*>("edtWidth")->value(), TdlgColumns::kHiddenWidth);
    test::saveScreenshot(&columns, "columns");

    // Show Threads at 70 pixels, hide Description, move Folder to the front.
    columns.findChild<QPushButton*>("btnShow")->click();
    columns.findChild<QSpinBox*>("edtWidth")->setValue(70);
    list->setCurrentRow(5);
    columns.findChild<QPushButton*>("btnHide")->click();
    list->setCurrentRow(4);
    for (int i = 0; i < 4; ++i)
        columns.findChild<QPushButton*>("btnMoveUp")->click();
    columns.apply();
    EXPECT_FALSE(header->isSectionHidden(SiteListModel::kThreads));
    EXPECT_EQ(header->sectionSize(SiteListModel::kThreads), 70);
    EXPECT_TRUE(header->isSectionHidden(SiteListModel::kDescription));
    EXPECT_EQ(header->logicalIndex(0), SiteListModel::kFolder);

    // Default: every column in its designed place and width.
    columns.findChild<QPushButton*>("btnDefault")->click();
    columns.apply();
    EXPECT_EQ(header->logicalIndex(0), SiteListModel::kSite);
    EXPECT_FALSE(header->isSectionHidden(SiteListModel::kDescription));
    EXPECT_EQ(header->sectionSize(SiteListModel::kSite), 200);
}

}  // namespace
}  // namespace vantrel
