/*
 * Picks the interface language at start-up: the stored CurrentLanguage, or on a first start the
 * language file matching the desktop locale. It then publishes the choice and loads that file.
 */
#include "shell/startup_language.h"

#include <QLocale>

#include "common/program_log.h"
#include "common/settings_record.h"
#include "organise/language_catalogue.h"
#include "organise/language_file.h"
#include "shell/settings_store.h"

namespace vantrel {

void LoadStartupLanguage(const SettingsStore& store) {
    const QStringList folders = LanguageCatalogue::folders(CurrentSettings()->DataFolder);
    QString name = LanguageCatalogue::bareName(CurrentSettings()->CurrentLanguage);
    // A choice in either the user's or a machine settings file counts as made, so a machine-wide
    // language is not replaced by the desktop's.
    const bool chosenBefore = !store.ReadSetting(u"CurrentLanguage").isEmpty() ||
                              !store.ReadMachineSetting(u"CurrentLanguage").isEmpty();
    if (!chosenBefore) {
        const QString desktop = LanguageCatalogue::forLocale(QLocale::system(), folders);
        if (!desktop.isEmpty()) name = desktop;
    }
    // The record is republished only when bareName or the desktop lookup changed the name, so the
    // stored setting ends up holding the bare file name.
    if (name != CurrentSettings()->CurrentLanguage) {
        TDataRec record = *CurrentSettings();
        record.CurrentLanguage = name;
        PublishSettings(record);
    }
    const QString path = LanguageCatalogue::find(name, folders);
    QString error;
    // When no file is found, the built-in texts stay and nothing is logged; only a file that fails
    // to load is logged.
    if (!path.isEmpty() && !LoadLanguage(path, &error))
        WriteProgramLog(QStringLiteral("Language not loaded: ") + error);
}

}  // namespace vantrel
