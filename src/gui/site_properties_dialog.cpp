/*
 * Builds the Site Properties dialog in code. Its widgets are created as members in the initializer
 * list, arranged on two tabs in the constructor, and filled from the given TSiteRecord. site()
 * reads the widgets back into a record. store() rejects a record without a domain, inserts it when
 * the id is 0 or updates it otherwise, keeps the resulting id so later stores update the same row,
 * and emits stored. The icon is held as PNG bytes in logo_; setIcon replaces them after a download
 * or a file load, and site() hands them on unchanged.
 */
#include "gui/site_properties_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/settings_record.h"
#include "engine/download_job.h"
#include "gui/folder_field.h"
#include "gui/site_icon.h"
#include "gui/theme_icons.h"
#include "organise/category.h"
#include "organise/category_list.h"
#include "organise/logo_downloader.h"
#include "organise/site_table.h"
#include "platform/system_io.h"
#include "platform/user_folders.h"
#include "shell/identity.h"

namespace vantrel {

namespace {

// Icon files larger than this are no icons.
constexpr qint64 kMaxIconFileBytes = 4 * 1024 * 1024;
// Pixel side of the icon preview; the label is 16 px larger on each side to leave room for its
// frame.
constexpr int kPreviewSide = 32;

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// initializer expression.
template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

}  // namespace

// id_ and logo_ hold the only record values kept outside the widgets; every other field is read
// back from the widgets.
TdlgSiteProp::TdlgSiteProp(SiteTable& sites, const CategoryList& categories,
                           const TSiteRecord& site, QWidget* parent)
    : QDialog(parent),
      sites_(sites),
      categories_(categories),
      id_(site.id),
      logo_(site.logo),
      site_(named(new QLineEdit(this), "edtSite")),
      userName_(named(new QLineEdit(this), "edtUserName")),
      password_(named(new QLineEdit(this), "edtPassword")),
      useDefault_(named(new QRadioButton(QStringLiteral("Use &default settings"), this), "rbDefault")),
      useFolder_(named(new QRadioButton(QStringLiteral("&Folder"), this), "rbFolder")),
      useCategory_(named(new QRadioButton(QStringLiteral("Use ca&tegory settings"), this),
                         "rbCategory")),
      folder_(named(new QLineEdit(this), "edtFolder")),
      browse_(named(new QPushButton(QStringLiteral("&Browse..."), this), "btnBrowse")),
      category_(named(new QComboBox(this), "cmbCategory")),
      limit_(named(new QCheckBox(QStringLiteral("&Limit number of threads"), this), "cbLimit")),
      threads_(named(new QSpinBox(this), "edtThreads")),
      description_(named(new QPlainTextEdit(this), "edtDescription")),
      icon_(named(new QLabel(this), "imgIcon")),
      download_(named(new QPushButton(QStringLiteral("Do&wnload icon from site"), this),
                      "btnDownloadIcon")) {
    setObjectName(QStringLiteral("dlgSiteProp"));
    setWindowTitle(QStringLiteral("Site Properties"));
    password_->setEchoMode(QLineEdit::Password);
    site_->setPlaceholderText(QStringLiteral("http://example.com/files/"));
    // QSpinBox clamps any stored value outside 1..kMaxThreads into that range.
    threads_->setRange(1, TDClass::kMaxThreads);
    // Only entries whose isCategory() holds are offered. Each item's data is the CatID, which
    // findData below and site() use.
    for (int i = 0; i < categories_.count(); ++i) {
        const TCategory& c = *categories_.at(i);
        if (c.isCategory()) category_->addItem(ThemeIcons::category(c.IconIndex), c.CatName, c.CatID);
    }

    // General.
    auto* general = named(new QWidget(this), "tsGeneral");
    auto* siteLabel = named(new QLabel(QStringLiteral("&Site:"), general), "lblSite");
    siteLabel->setBuddy(site_);
    auto* login = named(new QGroupBox(QStringLiteral("&Authorization"), general), "gbAuthorization");
    auto* loginLayout = new QFormLayout(login);
    auto* userLabel = named(new QLabel(QStringLiteral("User &name:"), login), "lblUserName");
    userLabel->setBuddy(userName_);
    auto* passwordLabel = named(new QLabel(QStringLiteral("&Password:"), login), "lblPassword");
    passwordLabel->setBuddy(password_);
    loginLayout->addRow(userLabel, userName_);
    loginLayout->addRow(passwordLabel, password_);
    auto* saveTo = named(new QGroupBox(QStringLiteral("Sa&ve to"), general), "gbSaveTo");
    auto* saveLayout = new QGridLayout(saveTo);
    saveLayout->addWidget(useDefault_, 0, 0, 1, 3);
    saveLayout->addWidget(useFolder_, 1, 0);
    saveLayout->addWidget(folder_, 1, 1);
    saveLayout->addWidget(browse_, 1, 2);
    saveLayout->addWidget(useCategory_, 2, 0);
    saveLayout->addWidget(category_, 2, 1, 1, 2);
    saveLayout->setColumnStretch(1, 1);
    auto* limitRow = new QHBoxLayout;
    limitRow->addWidget(limit_);
    limitRow->addWidget(threads_);
    limitRow->addStretch(1);
    auto* siteRow = new QHBoxLayout;
    siteRow->addWidget(siteLabel);
    siteRow->addWidget(site_, 1);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addLayout(siteRow);
    generalLayout->addWidget(login);
    generalLayout->addWidget(saveTo);
    generalLayout->addLayout(limitRow);
    generalLayout->addStretch(1);

    // Additional.
    auto* additional = named(new QWidget(this), "tsAdditional");
    auto* descriptionLabel =
        named(new QLabel(QStringLiteral("&Description:"), additional), "lblDescription");
    descriptionLabel->setBuddy(description_);
    description_->setTabChangesFocus(true);
    auto* iconBox = named(new QGroupBox(QStringLiteral("Web site icon"), additional), "gbIcon");
    QPushButton* load =
        named(new QPushButton(QStringLiteral("&Load from file..."), iconBox), "btnLoadIcon");
    icon_->setFixedSize(kPreviewSide + 16, kPreviewSide + 16);
    icon_->setAlignment(Qt::AlignCenter);
    icon_->setFrameShape(QFrame::StyledPanel);
    auto* iconButtons = new QVBoxLayout;
    iconButtons->addWidget(download_);
    iconButtons->addWidget(load);
    auto* iconLayout = new QHBoxLayout(iconBox);
    iconLayout->addWidget(icon_);
    iconLayout->addLayout(iconButtons);
    iconLayout->addStretch(1);
    auto* additionalLayout = new QVBoxLayout(additional);
    additionalLayout->addWidget(descriptionLabel);
    additionalLayout->addWidget(description_, 1);
    additionalLayout->addWidget(iconBox);

    auto* tabs = named(new QTabWidget(this), "pcSite");
    tabs->addTab(general, QStringLiteral("General"));
    tabs->addTab(additional, QStringLiteral("Additional"));
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    QPushButton* apply = buttons->button(QDialogButtonBox::Apply);
    apply->setObjectName(QStringLiteral("btnApply"));
    apply->setText(QStringLiteral("App&ly"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);

    // The site's values.
    const auto settings = CurrentSettings();
    site_->setText(id_ == 0 && site.site().isEmpty() ? QStringLiteral("http://") : site.site());
    userName_->setText(site.username);
    password_->setText(site.password);
    (site.savetype == TSiteRecord::kOwnFolder         ? useFolder_
     : site.savetype == TSiteRecord::kCategorySettings ? useCategory_
                                                       : useDefault_)
        ->setChecked(true);
    // An empty folder shows the category list's default folder. Because site() always reads this
    // field back, storing then saves that folder text.
    folder_->setText(site.folder.isEmpty() ? categories_.DefaultFolder() : site.folder);
    // A category id that is not in the combo makes findData return −1, which is raised to 0, the
    // first category.
    category_->setCurrentIndex(std::max(0, category_->findData(site.categoryid)));
    limit_->setChecked(site.limited());
    // The sign of threads records the limit, and a zero falls back to the default. For example, −4
    // shows 4, while 0 with DefThreads 5 shows 5; storing that with the box unchecked writes −5.
    threads_->setValue(site.threads != 0 ? std::abs(site.threads) : settings->DefThreads);
    // Set by hand because the toggled connection below only reacts to later changes.
    threads_->setEnabled(limit_->isChecked());
    description_->setPlainText(site.description);
    setIcon(site.logo);

    connect(limit_, &QCheckBox::toggled, threads_, &QWidget::setEnabled);
    // toggled fires for both the button turned off and the one turned on, so updateSaveTo runs
    // twice per change, with the same result.
    for (QRadioButton* choice : {useDefault_, useFolder_, useCategory_})
        connect(choice, &QRadioButton::toggled, this, &TdlgSiteProp::updateSaveTo);
    connect(browse_, &QPushButton::clicked, this, &TdlgSiteProp::browseFolder);
    connect(download_, &QPushButton::clicked, this, &TdlgSiteProp::downloadIcon);
    connect(load, &QPushButton::clicked, this, &TdlgSiteProp::loadIconFromFile);
    connect(apply, &QPushButton::clicked, this, &TdlgSiteProp::store);
    // OK closes the dialog only when store succeeds; on failure it stays open after the warning.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (store()) accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The radio buttons were set before these connections existed, so the enabled state is applied
    // once here.
    updateSaveTo();
    // Shows the start of a long folder path rather than its end.
    folder_->setCursorPosition(0);
    site_->setFocus();
    setMinimumWidth(fontMetrics().averageCharWidth() * 80);
}

TdlgSiteProp::~TdlgSiteProp() = default;

void TdlgSiteProp::updateSaveTo() {
    folder_->setEnabled(useFolder_->isChecked());
    browse_->setEnabled(useFolder_->isChecked());
    category_->setEnabled(useCategory_->isChecked());
}

// The site address and user name are trimmed; the password is kept exactly as typed. A non-empty
// folder gets a trailing separator through withSlash, and an unchecked limit stores the thread
// count negated.
TSiteRecord TdlgSiteProp::site() const {
    TSiteRecord site;
    site.id = id_;
    site.setSite(site_->text().trimmed());
    site.username = userName_->text().trimmed();
    site.password = password_->text();
    site.savetype = useFolder_->isChecked()     ? TSiteRecord::kOwnFolder
                    : useCategory_->isChecked() ? TSiteRecord::kCategorySettings
                                                : TSiteRecord::kDefaultSettings;
    const QString folder = folder_->text().trimmed();
    site.folder = folder.isEmpty() ? folder : UserFolders::withSlash(folder);
    site.threads = limit_->isChecked() ? threads_->value() : -threads_->value();
    site.categoryid = category_->currentData().toInt();
    site.description = description_->toPlainText();
    site.logo = logo_;
    return site;
}

bool TdlgSiteProp::store() {
    TSiteRecord edited = site();
    if (edited.domain.isEmpty()) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("Type the address of the site, for example "
                                            "http://example.com/files/."));
        site_->setFocus();
        return false;
    }
    QString error;
    const bool done = id_ == 0 ? sites_.insert(edited, &error) : sites_.update(edited, &error);
    if (!done) {
        QMessageBox::warning(this, Identity::productName(),
                             error.isEmpty() ? QStringLiteral("The site table is not open.") : error);
        return false;
    }
    // id_ takes the stored record's id, so once an insert has given it one, the next Apply or OK
    // updates that row instead of inserting again.
    id_ = edited.id;
    emit stored(id_);
    return true;
}

// logo_ is what site() stores; the preview is drawn at 32×32.
void TdlgSiteProp::setIcon(const QByteArray& png) {
    logo_ = png;
    icon_->setPixmap(SiteIcon::icon(png).pixmap(kPreviewSide, kPreviewSide));
}

// The QPointer allows only one download at a time and becomes null once the downloader is deleted.
// The button stays disabled while a download runs. The address is taken from the field as typed,
// not from the stored record. If start fails, the downloader is deleted at once and the button
// stays enabled.
void TdlgSiteProp::downloadIcon() {
    if (downloader_) return;
    auto* downloader = new TLogoDownloader(site_->text(), this);
    downloader_ = downloader;
    connect(downloader, &TLogoDownloader::finished, this,
            [this, downloader](const QByteArray& image, bool found) {
                downloader->deleteLater();
                download_->setEnabled(true);
                const QByteArray png = found ? SiteIcon::toPng(image) : QByteArray();
                // Nothing usable: the dialog keeps the icon it has.
                if (!png.isEmpty()) setIcon(png);
            });
    if (downloader->start())
        download_->setEnabled(false);
    else
        downloader->deleteLater();
}

// The file dialog deletes itself on close. The chosen file is read up to the size cap and
// converted to PNG; on any failure, the path is named in a warning and the current icon stays.
void TdlgSiteProp::loadIconFromFile() {
    auto* dialog = new QFileDialog(this, QStringLiteral("Load icon"), QString(),
                                   QStringLiteral("Images (*.ico *.png *.gif *.jpg *.svg);;"
                                                  "All files (*)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        const BoundedFile file = readFileBounded(path, kMaxIconFileBytes);
        const QByteArray png =
            file.status == BoundedFile::Status::kRead ? SiteIcon::toPng(file.contents) : QByteArray();
        if (png.isEmpty()) {
            QMessageBox::warning(this, windowTitle(), path + QStringLiteral(": not an image"));
            return;
        }
        setIcon(png);
    });
    dialog->open();
}

// Browsing starts from the folder currently typed in the field.
void TdlgSiteProp::browseFolder() {
    BrowseForFolder(folder_, QStringLiteral("Save to"), folder_->text());
}

}  // namespace vantrel
