/*
 * Builds the properties dialog for a category or filter node, working on a copy of the node and
 * the default download folder. The constructor lays out the named widgets, lets TranslateWindow
 * set the language texts, then changes texts and enabled states for the node's kind: filter, All
 * Projects, built-in categories and Other. result() reads the widgets back onto the copy and
 * writes a folder only for categories, and then only for All Projects or a folder box that is
 * ticked and enabled. browse() opens a folder chooser that starts at the field's folder or the
 * default.
 */
#include "gui/category_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/message_table.h"
#include "gui/dialog_header.h"
#include "gui/folder_field.h"
#include "gui/window_translator.h"
#include "organise/category_ids.h"
#include "platform/user_folders.h"

namespace vantrel {

// The name and extension fields start from the node; the folder field is filled later, because its
// text depends on the node's kind.
TdlgCategory::TdlgCategory(const TCategory& node, const QString& defaultFolder, QWidget* parent)
    : QDialog(parent),
      node_(node),
      defaultFolder_(defaultFolder),
      header_(new DialogHeader(QStringLiteral("Category"),
                               QStringLiteral("Category name, file extensions and download "
                                              "directory."),
                               this)),
      nameLabel_(new QLabel(QStringLiteral("Category &name:"), this)),
      name_(new QLineEdit(node.CatName, this)),
      extensionsBox_(new QGroupBox(QStringLiteral("&Auto receive files with extensions:"), this)),
      extensions_(new QLineEdit(node.Extentions, extensionsBox_)),
      folderBox_(new QGroupBox(QStringLiteral("Category &download directory:"), this)),
      folder_(new QLineEdit(folderBox_)),
      browse_(new QPushButton(QStringLiteral("&Browse..."), folderBox_)) {
    setObjectName(QStringLiteral("dlgCategory"));
    setWindowTitle(QStringLiteral("Category properties"));
    header_->setObjectName(QStringLiteral("pnlHeader"));
    header_->titleLabel()->setObjectName(QStringLiteral("lblHeader"));
    header_->descriptionLabel()->setObjectName(QStringLiteral("lblDescription"));
    nameLabel_->setObjectName(QStringLiteral("lblName"));
    nameLabel_->setBuddy(name_);
    name_->setObjectName(QStringLiteral("edtName"));
    extensionsBox_->setObjectName(QStringLiteral("cbExtensions"));
    // A checkable group box disables the fields inside it while it is unticked; its tick is the
    // node's flag.
    extensionsBox_->setCheckable(true);
    extensions_->setObjectName(QStringLiteral("edtExtensions"));
    extensions_->setPlaceholderText(QStringLiteral("ZIP, TAR, GZ"));
    folderBox_->setObjectName(QStringLiteral("cbDirectory"));
    folderBox_->setCheckable(true);
    folder_->setObjectName(QStringLiteral("edtFolder"));
    browse_->setObjectName(QStringLiteral("btnBrowse"));

    auto* extensionsLayout = new QVBoxLayout(extensionsBox_);
    extensionsLayout->addWidget(extensions_);
    auto* folderLayout = new QHBoxLayout(folderBox_);
    folderLayout->addWidget(folder_, 1);
    folderLayout->addWidget(browse_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("pnlButtons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse_, &QPushButton::clicked, this, &TdlgCategory::browse);

    auto* nameRow = new QFormLayout;
    nameRow->addRow(nameLabel_, name_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header_);
    layout->addSpacing(6);
    layout->addLayout(nameRow);
    layout->addWidget(extensionsBox_);
    layout->addWidget(folderBox_);
    layout->addStretch(1);
    layout->addWidget(buttons);

    // The language's texts first: those below are set for this node while the program runs
    // (a filter's, All Projects') and must win.
    TranslateWindow(this);

    // The state of the node.
    extensionsBox_->setChecked(node.flCheckExt);
    // A filter reuses the extension field for its own text and has no folder; its box is made
    // non-checkable, so result() keeps the node's flCheckExt.
    if (node.isFilter()) {
        setWindowTitle(Msg(180));
        nameLabel_->setText(Msg(181));
        extensionsBox_->setTitle(Msg(182));
        extensionsBox_->setCheckable(false);
        extensions_->setPlaceholderText(QString());
        header_->setTitle(Msg(183));
        header_->setDescription(Msg(184));
        folderBox_->hide();
    } else if (node.CatID == CategoryIDs::kAllProjects) {
        extensionsBox_->setEnabled(false);
        folderBox_->setTitle(Msg(185));
        folderBox_->setCheckable(false);
        folder_->setText(defaultFolder);
    } else if (node.flPathSpecified) {
        folderBox_->setChecked(true);
        folder_->setText(node.Folder);
    } else {
        folderBox_->setChecked(false);
        folder_->setText(defaultFolder);
    }
    // Built-in nodes (ids up to kLastBuiltIn) keep their name and take no extensions; the tick is
    // cleared as well unless the box is a filter's non-checkable one.
    if (node.CatID <= CategoryIDs::kLastBuiltIn) {
        name_->setEnabled(false);
        extensionsBox_->setEnabled(false);
        if (extensionsBox_->isCheckable()) extensionsBox_->setChecked(false);
    }
    // Other never has its own folder: the box is unticked and disabled, so result() clears
    // flPathSpecified.
    if (node.CatID == CategoryIDs::kOther) {
        folderBox_->setChecked(false);
        folderBox_->setEnabled(false);
        folder_->setText(defaultFolder);
    }
    // The cursor goes to the start so that long texts show their beginning.
    extensions_->setCursorPosition(0);
    folder_->setCursorPosition(0);
    name_->selectAll();
    name_->setFocus();
    // The dialog is at least about 64 average characters wide.
    setMinimumWidth(fontMetrics().averageCharWidth() * 64);
}

void TdlgCategory::browse() {
    // An empty field starts the chooser at the default folder.
    const QString start = folder_->text().isEmpty() ? defaultFolder_ : folder_->text();
    // The box title without its mnemonic ampersand becomes the chooser's caption, e.g. "Category
    // &download directory:" gives "Category download directory:".
    BrowseForFolder(folder_, folderBox_->title().remove(QLatin1Char('&')), start);
}

TCategory TdlgCategory::result() const {
    TCategory edited = node_;
    edited.CatName = name_->text();
    edited.Extentions = extensions_->text();
    // A non-checkable box, as a filter's is, has no tick of its own, so the node's flag is kept.
    edited.flCheckExt = extensionsBox_->isCheckable() ? extensionsBox_->isChecked() : node_.flCheckExt;
    if (node_.isCategory()) {
        // The folder is trimmed and given a trailing slash unless it is empty.
        const QString folder = folder_->text().trimmed();
        const QString withSlash = folder.isEmpty() ? folder : UserFolders::withSlash(folder);
        // All Projects always takes the typed folder and leaves flPathSpecified as it was.
        if (node_.CatID == CategoryIDs::kAllProjects) {
            edited.Folder = withSlash;
        } else if (folderBox_->isChecked() && folderBox_->isEnabled()) {
            edited.Folder = withSlash;
            edited.flPathSpecified = true;
        } else {
            edited.flPathSpecified = false;
        }
    }
    return edited;
}

}  // namespace vantrel
