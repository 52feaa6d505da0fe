/*
 * Builds and owns the category list, history, site table and site rules of one program run, each
 * held behind a unique pointer.
 */
#include "organise/organiser.h"

#include "organise/category_list.h"
#include "organise/download_history.h"
#include "organise/site_rules.h"
#include "organise/site_table.h"

namespace vantrel {

// Members start in declaration order, so sites_ and categories_ exist before siteRules_ takes
// references to them.
Organiser::Organiser(const QString& dataFolder, StoredValues& values, SecretStore& secrets)
    : categories_(std::make_unique<CategoryList>(values)),
      history_(std::make_unique<DownloadHistory>(dataFolder, values)),
      sites_(std::make_unique<SiteTable>(dataFolder, secrets)),
      siteRules_(std::make_unique<SiteRules>(*sites_, *categories_)) {}

// Defined here, where all four classes are complete, so the unique pointers can delete them.
Organiser::~Organiser() = default;

}  // namespace vantrel
