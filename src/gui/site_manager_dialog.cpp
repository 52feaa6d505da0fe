/*
 * Builds the site manager window: a toolbar of actions above a sortable tree view that shows a
 * SiteListModel over the shared SiteTable. Each command turns the selected rows into site ids
 * through selectedIds and changes the table, either directly or through a TdlgSiteProp dialog or
 * TLogoDownloader objects. It then calls the model's reload so the view follows. Selection changes
 * and model resets re-run updateActions to enable or disable the actions. The header's state is
 * restored from the stored values when the dialog is built and written back when it finishes, so
 * column order and widths carry over between sessions.
 */
#include "gui/site_manager_dialog.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "common/stored_values.h"
#include "gui/columns_dialog.h"
#include "gui/site_icon.h"
#include "gui/site_list_model.h"
#include "gui/site_properties_dialog.h"
#include "gui/theme_icons.h"
#include "organise/logo_downloader.h"
#include "organise/site_table.h"

namespace vantrel {

namespace {

// Settings key under which the header's saveState bytes are stored as Base64 text.
constexpr QStringView kLayoutValue = u"SiteManagerColumns";
// The designed widths of the columns, in characters.
constexpr int kDesignedChars[] = {34, 11, 14, 14, 26, 26};

}  // namespace

// The model and the view get this dialog as their Qt parent, so they are destroyed with it.
TdlgSiteManager::TdlgSiteManager(SiteTable& sites, const CategoryList& categories,
                                 StoredValues* values, QWidget* parent)
    : QDialog(parent),
      sites_(sites),
      categories_(categories),
      values_(values),
      model_(new SiteListModel(sites, categories, this)),
      list_(new QTreeView(this)) {
    setObjectName(QStringLiteral("dlgSiteManager"));
    setWindowTitle(QStringLiteral("Site Manager"));
    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("tbSites"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Scales the 16 px icons by 1.5, giving 24x24 toolbar icons.
    toolbar->setIconSize(QSize(16, 16) * 1.5);
    // Creates a named toolbar action with a theme icon, falling back to the given standard pixmap,
    // and a shortcut. It captures the toolbar by reference, so it is only usable inside this
    // constructor.
    const auto action = [&](const char* name, const QString& text, const QStringList& icons,
                            QStyle::StandardPixmap fallback, const QKeySequence& key) {
        QAction* a = toolbar->addAction(ThemeIcons::named(icons, fallback), text);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        return a;
    };
    add_ = action("tbAdd", QStringLiteral("&Add"), {"list-add"}, QStyle::SP_FileDialogNewFolder,
                  QKeySequence(Qt::CTRL | Qt::Key_N));
    remove_ = action("tbRemove", QStringLiteral("&Remove"), {"list-remove", "edit-delete"},
                     QStyle::SP_TrashIcon, QKeySequence::Delete);
    edit_ = action("tbEdit", QStringLiteral("&Edit"), {"document-properties", "document-edit"},
                   QStyle::SP_FileDialogInfoView, QKeySequence(Qt::Key_Return));
    toolbar->addSeparator();
    reload_ = action("tbReloadIcons", QStringLiteral("Reload &Icons"), {"view-refresh"},
                     QStyle::SP_BrowserReload, {});
    reload_->setToolTip(QStringLiteral("Fetch the icons of all sites again (Shift: only of those "
                                       "without one; Ctrl: only of the selected)"));
    for (QAction* a : {add_, remove_, edit_})
        a->setShortcutContext(Qt::WindowShortcut);

    list_->setObjectName(QStringLiteral("lvSites"));
    list_->setModel(model_);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSortingEnabled(true);
    // Starting sort by site name; a restored header state below may replace the sort indicator.
    list_->sortByColumn(SiteListModel::kSite, Qt::AscendingOrder);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView* header = list_->header();
    header->setStretchLastSection(true);
    header->setSectionsMovable(true);
    // Converts the designed character counts to pixels. For example, an average character width of
    // 7 px makes the Site column 34 × 7 = 238 px wide.
    const int character = fontMetrics().averageCharWidth();
    for (int column = 0; column < SiteListModel::kColumnCount; ++column)
        header->resizeSection(column, kDesignedChars[column] * character);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* headerMenu = new QMenu(this);
    headerMenu->setObjectName(QStringLiteral("pmColumns"));
    QAction* customize = headerMenu->addAction(QStringLiteral("&Columns..."));
    customize->setObjectName(QStringLiteral("pmiCustomize"));
    connect(customize, &QAction::triggered, this, &TdlgSiteManager::showColumns);
    connect(header, &QHeaderView::customContextMenuRequested, this,
            [header, headerMenu](const QPoint& at) { headerMenu->popup(header->mapToGlobal(at)); });
    // Runs after the designed widths are set, so a saved layout overrides them. An empty setting
    // keeps the designed widths.
    if (values_) {
        const QByteArray state =
            QByteArray::fromBase64(values_->ReadSetting(kLayoutValue).toLatin1());
        if (!state.isEmpty()) header->restoreState(state);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar);
    layout->addWidget(list_, 1);

    connect(add_, &QAction::triggered, this, [this] { addSite(); });
    connect(remove_, &QAction::triggered, this, &TdlgSiteManager::removeSelected);
    connect(edit_, &QAction::triggered, this, &TdlgSiteManager::editSelected);
    // A double-click goes through editSelected, which does nothing unless exactly one row is
    // selected.
    connect(list_, &QTreeView::doubleClicked, this, &TdlgSiteManager::editSelected);
    // Reads the modifiers when the action fires. Shift limits the fetch to sites without an icon,
    // Ctrl limits it to the selection, and both together fetch only selected sites that lack an
    // icon.
    connect(reload_, &QAction::triggered, this, [this] {
        const Qt::KeyboardModifiers keys = QApplication::keyboardModifiers();
        reloadIcons(keys & Qt::ShiftModifier, keys & Qt::ControlModifier);
    });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TdlgSiteManager::updateActions);
    connect(model_, &QAbstractItemModel::modelReset, this, &TdlgSiteManager::updateActions);
    // finished is emitted on both accept and reject, so the layout is saved however the dialog
    // closes.
    connect(this, &QDialog::finished, this, &TdlgSiteManager::saveLayout);
    // Sets the starting state: with no selection, Edit and Remove start disabled.
    updateActions();
    // Sizes the window in font units: 136 average characters wide and 24 lines tall.
    resize(character * 136, fontMetrics().lineSpacing() * 24);
}

TdlgSiteManager::~TdlgSiteManager() = default;

void TdlgSiteManager::saveLayout() {
    if (values_)
        values_->WriteSetting(kLayoutValue,
                              QString::fromLatin1(list_->header()->saveState().toBase64()));
}

// View rows are model rows because the view uses the model directly, with no proxy and with
// sorting done by the model itself. A row's position therefore maps straight to siteAt.
QList<int> TdlgSiteManager::selectedIds() const {
    QList<int> ids;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        ids << model_->siteAt(index.row()).id;
    return ids;
}

// Edit needs exactly one selected row, Remove needs at least one, and icon reloading needs at
// least one site in the list.
void TdlgSiteManager::updateActions() {
    const int selected = static_cast<int>(list_->selectionModel()->selectedRows().size());
    edit_->setEnabled(selected == 1);
    remove_->setEnabled(selected >= 1);
    reload_->setEnabled(model_->rowCount() > 0);
}

// Opens the properties window-modally; the dialog deletes itself on close. Every successful store
// (Apply or OK) reloads the model and moves the current row to the stored site. If rowOfId returns
// a negative value, the selection is left alone.
void TdlgSiteManager::openProperties(const TSiteRecord& site) {
    auto* dialog = new TdlgSiteProp(sites_, categories_, site, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &TdlgSiteProp::stored, this, [this](int id) {
        model_->reload();
        const int row = model_->rowOfId(id);
        if (row >= 0) list_->setCurrentIndex(model_->index(row, 0));
    });
    dialog->open();
}

void TdlgSiteManager::addSite(const QString& site) {
    TSiteRecord fresh;
    fresh.threads = 0;
    if (!site.isEmpty()) {
        fresh.protocol = site.section(QStringLiteral("//"), 0, 0) + QStringLiteral("//");
        fresh.hostpath = site.section(QStringLiteral("//"), 1);
    }
    openProperties(fresh);
}

void TdlgSiteManager::editSelected() {
    const QList<int> ids = selectedIds();
    if (ids.size() != 1) return;
    // Reads the record fresh from the table by id rather than from the model's copy. If the table
    // no longer returns that row, nothing opens.
    if (const auto site = sites_.row(ids.first())) openProperties(*site);
}

void TdlgSiteManager::removeSelected() {
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    // The highest selected row is taken before removal, because reload invalidates the selection's
    // indexes.
    int last = 0;
    for (const QModelIndex& index : rows)
        last = std::max(last, index.row());
    sites_.remove(selectedIds());
    model_->reload();
    // The row before the last one deleted.
    const int select = std::min(last - static_cast<int>(rows.size()), model_->rowCount() - 1);
    if (model_->rowCount() > 0) list_->setCurrentIndex(model_->index(std::max(0, select), 0));
}

void TdlgSiteManager::reloadIcons(bool missingOnly, bool selectedOnly) {
    // The selected ids are read once before the loop, since each finished download reloads the
    // model.
    const QList<int> selected = selectedIds();
    for (int row = 0; row < model_->rowCount(); ++row) {
        const TSiteRecord& site = model_->siteAt(row);
        if (selectedOnly && !selected.contains(site.id)) continue;
        if (missingOnly && !site.logo.isEmpty()) continue;
        // Starts one downloader per chosen site; each one deletes itself when it finishes or fails
        // to start.
        auto* downloader = new TLogoDownloader(site.site(), this);
        // The id is copied because `site` refers into the model's rows, which reload replaces
        // before a later download finishes.
        const int id = site.id;
        connect(downloader, &TLogoDownloader::finished, this,
                [this, downloader, id](const QByteArray& image, bool found) {
                    downloader->deleteLater();
                    // A download that finds nothing, or whose image cannot be turned into PNG
                    // bytes, leaves the stored logo unchanged.
                    const QByteArray png = found ? SiteIcon::toPng(image) : QByteArray();
                    if (png.isEmpty()) return;
                    sites_.setLogo(id, png);
                    model_->reload();
                });
        if (!downloader->start()) downloader->deleteLater();
    }
}

// Recomputes the designed widths in pixels from the current font. One TdlgColumns is kept through
// a QPointer, which becomes null once the dialog deletes itself on close. While that dialog is
// open, a second request points it at the header again and raises it instead of opening another.
void TdlgSiteManager::showColumns() {
    QList<int> designed;
    const int character = fontMetrics().averageCharWidth();
    for (const int chars : kDesignedChars)
        designed << chars * character;
    if (columns_) {
        columns_->setHeader(list_->header(), designed);
        columns_->raise();
        return;
    }
    columns_ = new TdlgColumns(list_->header(), designed, this);
    columns_->setAttribute(Qt::WA_DeleteOnClose);
    columns_->open();
}

}  // namespace vantrel
