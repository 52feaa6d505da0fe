#pragma once

#include <QDialog>
#include <QPointer>

class QAction;
class QTreeView;

namespace vantrel {

class CategoryList;
class SiteListModel;
class SiteTable;
class StoredValues;
class TdlgColumns;
struct TSiteRecord;

// "Site Manager": the list of sites (lvSites) with their icons, and the commands to add,
// remove and edit sites and to fetch their icons again. The list's columns (their order,
// widths and the sort) are kept in the settings.
class TdlgSiteManager : public QDialog {
    Q_OBJECT

public:
    // `values` (may be null) keeps the list's layout.
    TdlgSiteManager(SiteTable& sites, const CategoryList& categories, StoredValues* values,
                    QWidget* parent = nullptr);
    ~TdlgSiteManager() override;

    QTreeView* list() const { return list_; }
    SiteListModel* model() const { return model_; }

    // Opens the properties of a new site ("Add"); `site` fills it in (Add to Site Manager).
    void addSite(const QString& site = {});
    void removeSelected();
    void editSelected();
    // Fetches icons: of every site, of those without one (`missingOnly`), or of the selected.
    void reloadIcons(bool missingOnly, bool selectedOnly);
    void showColumns();

private:
    QList<int> selectedIds() const;
    void updateActions();
    void openProperties(const TSiteRecord& site);
    void saveLayout();

    SiteTable& sites_;
    const CategoryList& categories_;
    StoredValues* values_;
    SiteListModel* model_;
    QTreeView* list_;
    QAction* add_;
    QAction* remove_;
    QAction* edit_;
    QAction* reload_;
    QPointer<TdlgColumns> columns_;
};

}  // namespace vantrel
