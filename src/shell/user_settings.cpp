/*
 * Owns the secret store, the settings store and the optional cookie store for a process. load must
 * succeed before secrets() or store() are used, since both dereference pointers that load sets.
 * The destructor saves the cookies.
 */
#include "shell/user_settings.h"

#include "common/program_log.h"
#include "common/secret_store.h"
#include "common/settings_record.h"
#include "platform/user_folders.h"
#include "protocols/cookie_store.h"

namespace vantrel {

UserSettings::UserSettings() = default;

UserSettings::~UserSettings() {
    // Cookies are saved only when load created a cookie store. A failed save is logged rather than
    // reported, because a destructor cannot return it.
    if (cookies_ && !cookies_->save())
        WriteProgramLog(QStringLiteral("The cookies could not be saved."));
}

bool UserSettings::load(const SettingsStore::LoadContext& context, QString* error,
                        const std::function<void(TDataRec&)>& adjust) {
    // Secrets stay in the default data folder even when the settings move the data folder:
    // the settings cannot be read without them.
    secrets_ = SecretStore::open(UserFolders::defaultDataFolder() + QStringLiteral("secrets"));
    store_ = std::make_unique<SettingsStore>(UserFolders::settingsFile(),
                                             UserFolders::machineSettingsFiles(), *secrets_);
    // An unreadable settings file stops the load before anything is published, and error receives
    // the store's reason.
    if (!store_->open()) {
        *error = store_->error();
        return false;
    }
    TDataRec record = store_->LoadSettings(context);
    // An error reported after LoadSettings still leaves a complete record, so it is logged and
    // kept while the load goes on.
    problem_ = store_->error();
    if (!problem_.isEmpty()) WriteProgramLog(problem_);
    // adjust runs before publishing, so the rest of the process sees only the adjusted record.
    if (adjust) adjust(record);
    PublishSettings(record);
    if (record.UseIECookies) {
        cookies_ = std::make_unique<CookieStore>(record.DataFolder + QStringLiteral("cookies"));
        cookies_->load();
        // The cookie store is shared through a raw pointer while cookies_ keeps ownership of it.
        CookieStore::setShared(cookies_.get());
    }
    return true;
}

}  // namespace vantrel
