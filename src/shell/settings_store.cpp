// Placeholder until the settings store is built.
#include "shell/settings_store.h"

#include "common/secret_store.h"

namespace vantrel {

SettingsStore::SettingsStore(QString userFile, QStringList machineFiles, SecretStore& secrets)
    : user_(std::move(userFile)), machineFiles_(std::move(machineFiles)), secrets_(secrets) {}

bool SettingsStore::open() { return user_.load(); }

TDataRec SettingsStore::LoadSettings(const LoadContext&) { return TDataRec{}; }

bool SettingsStore::SaveSettings(const TDataRec&, bool) { return user_.save(); }

QString SettingsStore::ReadSetting(QStringView name) const {
    return user_.value(IniStore::kGeneral, name).value_or(QString());
}

bool SettingsStore::WriteSetting(QStringView name, const QString& text) {
    user_.setValue(IniStore::kGeneral, name, text);
    return user_.save();
}

}  // namespace vantrel
