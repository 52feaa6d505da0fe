#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <optional>
#include <span>

#include "common/settings_record.h"
#include "common/stored_values.h"
#include "platform/ini_store.h"

namespace vantrel {

class SecretStore;

// The settings file of this user (and the read-only machine-wide one) seen as the registry
// key the rest of the program expects: value names without regard to case, sub-keys as
// groups, flags as "TRUE"/"FALSE", numbers as decimal text, date-times as 16 hexadecimal
// digits. It also fills TDataRec from the file, with every default and every conversion of
// values written by older versions, and writes it back.
//
// Passwords never stay in the file: they live in the secret store, and a password that an
// older version left in the file (Base64 or letter pairs) is moved there on load.
//
// Used from the event-loop thread only.
class SettingsStore : public StoredValues {
public:
    SettingsStore(QString userFile, QStringList machineFiles, SecretStore& secrets);

    // Reads the files. False (with error()) when the user's file exists but cannot be read.
    bool open();
    const QString& error() const { return error_; }

    // Primitives for single values under the main key. Writes go to the file at once and
    // return false (with error()) when it cannot be written.
    QString ReadSetting(QStringView name) const override;
    bool WriteSetting(QStringView name, const QString& text) override;
    QString ReadMachineSetting(QStringView name) const;

    // Sub-keys ("Size&Pos/Bar0", "DFS1/Columns") for the windows and lists that keep their own
    // values.
    IniStore& file() { return user_; }

    struct LoadContext {
        bool start = false;  // the command line's /start: sets StartFlag
    };
    // Builds the record from the file: read order, defaults, conversions of older values,
    // and the clamps that keep hand-edited values from breaking later arithmetic. Passwords
    // that an older version left in the file are moved into the secret store and the file is
    // saved without them. error() is empty afterwards unless a secret or the file could not
    // be written; the record is complete either way.
    TDataRec LoadSettings(const LoadContext& context);

    // The values that are stored as they are read (and the file-type lists), without the
    // conversions of older values or the secrets, and without writing anything: for helpers
    // that only look at a few settings while the program may be running.
    TDataRec ReadPlainSettings() const;

    // Writes the record back in the save order; false (with error()) when the file or a
    // secret could not be written.
    bool SaveSettings(const TDataRec& record, bool mainWindowExists);
    // Writes the named values of the record at once (a choice the program keeps the moment
    // it is made, like the speed mode).
    bool SaveSettingValues(const TDataRec& record, std::initializer_list<QStringView> names);

private:
    struct SecretValue;
    static std::span<const SecretValue> secretValues();

    std::optional<QString> stored(QStringView name) const;
    void put(QStringView name, const QString& text);
    bool saveFile();
    void addError(const QString& text);
    // A password: the value an older version left in the file (moved into the secret store
    // when that works), else the secret store's.
    QString loadSecret(const SecretValue& value, bool* fileChanged);
    void saveSecret(const SecretValue& value, const QString& secret);
    void loadConfirmations(TDataRec& record) const;
    bool loadDropBox(TDataRec& record);
    void loadEndOfQueue(TDataRec& record) const;
    void loadLists(TDataRec& record) const;
    void loadAppearance(TDataRec& record) const;

    IniStore user_;
    QList<IniStore> machine_;
    SecretStore& secrets_;
    QString error_;
};

}  // namespace vantrel
