/*
 * Registers factories for five organisation dialogs with the window registry, each under the
 * object name of the dialog it creates. Every call to a factory builds a new dialog from the
 * organiser's current lists and an empty or default record.
 */
#include "gui/organise_windows.h"

#include "gui/category_dialog.h"
#include "gui/columns_dialog.h"
#include "gui/export_dialog.h"
#include "gui/site_manager_dialog.h"
#include "gui/site_properties_dialog.h"
#include "gui/source_language.h"
#include "organise/category_list.h"
#include "organise/organiser.h"

namespace vantrel {

void RegisterOrganiseWindows(WindowRegistry& registry, Organiser& organiser,
                             StoredValues* values) {
    // The lambdas capture the organiser by reference, so it must outlive every later use of the
    // registry's factories.
    registry.add(QStringLiteral("dlgCategory"), [&organiser] {
        TCategory category;
        category.CatID = 21;
        return new TdlgCategory(category, organiser.categories().DefaultFolder());
    });
    registry.add(QStringLiteral("dlgSiteManager"), [&organiser, values] {
        return new TdlgSiteManager(organiser.sites(), organiser.categories(), values);
    });
    registry.add(QStringLiteral("dlgSiteProp"), [&organiser] {
        return new TdlgSiteProp(organiser.sites(), organiser.categories(), TSiteRecord{});
    });
    registry.add(QStringLiteral("dlgColumns"),
                 [] { return new TdlgColumns(nullptr, {}); });
    registry.add(QStringLiteral("dlgExport"),
                 [&organiser] { return new TdlgExport(organiser.history()); });
}

}  // namespace vantrel
