#pragma once

#include <QString>
#include <memory>

namespace vantrel {

class CategoryList;
class DownloadHistory;
class SecretStore;
class SiteRules;
class SiteTable;
class StoredValues;

// The organisation of the downloads, as one program run holds it: the categories, the history
// and the site manager's table, with their files in the data folder.
class Organiser {
public:
    // `dataFolder` ends with "/"; `values` and `secrets` must outlive the organiser. Nothing
    // is read yet.
    Organiser(const QString& dataFolder, StoredValues& values, SecretStore& secrets);
    ~Organiser();

    CategoryList& categories() { return *categories_; }
    DownloadHistory& history() { return *history_; }
    SiteTable& sites() { return *sites_; }
    const SiteRules& siteRules() const { return *siteRules_; }

private:
    std::unique_ptr<CategoryList> categories_;
    std::unique_ptr<DownloadHistory> history_;
    std::unique_ptr<SiteTable> sites_;
    std::unique_ptr<SiteRules> siteRules_;
};

}  // namespace vantrel
