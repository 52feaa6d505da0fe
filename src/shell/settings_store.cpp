/*
 * Fills the settings record TDataRec from the user's INI file, the machine-wide files and a secret
 * store, and writes it back. LoadSettings reads in a fixed order: first the queue and confirmation
 * items, then the one-to-one fields of settingFields(), then the groups with their own encoding,
 * converting values left by older versions and clamping integers last. loadSecret moves a password
 * still in the file into the secret store and marks the file changed, so one saveFile at the end
 * writes the removal. put only changes the loaded file and saveFile writes it out. open,
 * WriteSetting, LoadSettings and both saves clear error_, addError appends to it, and success
 * means error_ is empty.
 */
#include "shell/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <span>

#include "common/letter_pair_codec.h"
#include "common/ole_date.h"
#include "common/secret_store.h"
#include "common/text_decoding.h"
#include "engine/download_job.h"
#include "platform/user_folders.h"
#include "shell/settings_fields.h"

namespace vantrel {

namespace {

using R = TDataRec;

// Item 6 is skipped by both load and save, so whatever the file holds under its name is neither
// read nor written.
constexpr int kUnusedConfirmation = 6;
// A floor only: clampForLaterArithmetic raises MinHelpSize to at least this and sets no upper
// limit.
constexpr qint64 kMinHelpSizeFloor = 5120;
// Used as the upper limit of bounds that only need a lower one.
constexpr int kNoMax = std::numeric_limits<int>::max();

// Confirmation items whose default follows a flag of older versions: when that flag exists
// and is not "TRUE", the question was switched off there and stays answered with Yes.
struct ConfirmationUpgrade {
    int item;
    const char* oldFlag;
    // Example: with cnfDelMultiple stored as "FALSE" and no cnfArrayItem2, item 2 reads as "112";
    // when the old flag is missing, the record's default stays.
    const char* whenOldFlagCleared;
};
constexpr ConfirmationUpgrade kConfirmationUpgrades[] = {
    {1, "cnfDeleteProj", "11"},     {2, "cnfDelMultiple", "112"},
    {3, "cnfDelHistoryItem", "11"}, {4, "cnfRestartFromBeginning", "11"},
    {5, "cnfDeleteFile", "11"},     {7, "cnfExit", "11"},
    {8, "cnfHangUp", "11"},         {9, "cnfAddExistsInHistory", "112"},
    {11, "cnfShutDown", "11"},
};

// The empty list needs its own text because an empty stored value reads back as the default list
// in loadLists.
struct TypeList {
    const char* name;
    QString R::*member;
    const char* emptyText;  // how an empty list is stored
    const char* alsoEmpty;  // an older spelling of the empty list
};
const TypeList kTypeLists[] = {
    {"IgnoringTypes", &R::IgnoringTypes, "There is no ignoring file types", "none"},
    {"AcceptingTypes", &R::AcceptingTypes, "There is no accepting file types", nullptr},
};

// Hand-edited values that would later divide by zero, never start anything, wait forever
// or overflow a timer interval are brought into range. The upper limits are the options
// dialog's where the value becomes a timer interval.
struct IntBound {
    int R::*field;
    int min;
    int max;
};
// Applied after everything else is read. Example: DefThreads 0 becomes 1, HTTPTimeOut 20000
// becomes 10000, SpeedMode 7 becomes 3.
constexpr IntBound kBounds[] = {
    {&R::DefThreads, 1, TDClass::kMaxThreads},
    {&R::HTTPTimeOut, 1, 10000},
    {&R::FTPTimeOut, 1, 10000},
    {&R::PauseBetweenReconnect, 0, 10000},
    {&R::cnfTimeOut, 0, 32767},
    {&R::ProxyRollback, 0, kNoMax},  // a negative rollback would skip data
    {&R::SpeedInterval, 1, kNoMax},
    {&R::LogLimit, 1, kNoMax},
    {&R::MaximumActiveDownloads, 1, kNoMax},
    {&R::SpeedMode, 0, 3},  // an index into the speed table
    {&R::ExtDialerInterval, 0, 3600},
};

// Item 4 gives "cnfArrayItem4".
QString confirmationName(int item) {
    return QStringLiteral("cnfArrayItem%1").arg(item);
}
// Mode 2 gives "spTable2s".
QString speedName(int mode) {
    return QStringLiteral("spTable%1s").arg(mode);
}

QString decodeBase64(const QString& stored) {
    // A length that is not a multiple of 4, such as a 3-character value, gives an empty password.
    // Because of AbortOnBase64DecodingErrors, any invalid character also gives an empty password.
    if (stored.size() % 4 != 0) return {};
    const auto result = QByteArray::fromBase64Encoding(
        stored.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    return result ? decodeUtf8OrLatin1(*result) : QString();
}

// Kept in the same order as defaultDiagramColours, so that the two arrays compare field by field
// in loadAppearance.
std::array<quint32, 4> diagramColours(const TDataRec& r) {
    return {r.DiagramStartColor, r.DiagramFinalColor, r.DiagramMainColor, r.DiagramShadowColor};
}

std::array<quint32, 4> defaultDiagramColours(const TDataRec& r) {
    return {r.DefDiagramStartColor, r.DefDiagramFinalColor, r.DefDiagramMainColor,
            r.DefDiagramShadowColor};
}

void clampForLaterArithmetic(TDataRec& r) {
    for (const IntBound& bound : kBounds)
        r.*bound.field = std::clamp(r.*bound.field, bound.min, bound.max);
    r.MinHelpSize = std::max(r.MinHelpSize, kMinHelpSizeFloor);
}

}  // namespace

struct SettingsStore::SecretValue {
    // How an older version hid the value in the file.
    enum class Legacy { Base64, DialLetters, LetterPairs };

    const char* name;
    QString R::*member;  // null: not part of the record
    Legacy legacy;
    // When set, the value is saved only while DialUp is set.
    bool onlyWithDialUp;

    // Example: DefPassword is kept under "settings/DefPassword" in the secret store.
    QString key() const { return QStringLiteral("settings/") + QLatin1String(name); }

    QString decode(const QString& stored) const {
        switch (legacy) {
            case Legacy::Base64:
                return decodeBase64(stored);
            case Legacy::DialLetters:
                // Without the leading character 1, the value is plain text and is returned
                // unchanged; with it, the rest is read as letter pairs.
                if (!stored.startsWith(QChar(1))) return stored;
                return decodeUtf8OrLatin1(decodeLetterPairs(QStringView(stored).mid(1)));
            case Legacy::LetterPairs:
                break;
        }
        return decodeUtf8OrLatin1(decodeLetterPairs(stored));
    }
};

std::span<const SettingsStore::SecretValue> SettingsStore::secretValues() {
    using L = SecretValue::Legacy;
    // Loaded in this order. AData has no member, so it is moved out of the file on load but is not
    // put into the record and is never saved by SaveSettings.
    static const SecretValue kValues[] = {
        {"HTTPProxPswd", &R::HTTPProxPswd, L::Base64, false},
        {"FTPProxPswd", &R::FTPProxPswd, L::Base64, false},
        {"RTSPProxPswd", &R::RTSPProxPswd, L::Base64, false},
        {"DefPassword", &R::DefPassword, L::Base64, false},
        {"DialPassword", &R::DialPassword, L::DialLetters, true},
        // Remembered logins, kept in their one-line form for the password manager to parse.
        {"AData", nullptr, L::LetterPairs, false},
    };
    return kValues;
}

SettingsStore::SettingsStore(QString userFile, QStringList machineFiles, SecretStore& secrets)
    : user_(std::move(userFile)), secrets_(secrets) {
    for (QString& file : machineFiles)
        machine_.append(IniStore(std::move(file)));
}

bool SettingsStore::open() {
    error_.clear();
    // A machine-wide file that cannot be read counts as one without values.
    for (IniStore& machine : machine_)
        machine.load();
    // The results of the machine files' loads are ignored; only a failure of the user's file fails
    // open.
    if (user_.load()) return true;
    error_ = user_.error();
    return false;
}

// ---- primitives -------------------------------------------------------------------------

std::optional<QString> SettingsStore::stored(QStringView name) const {
    return user_.value(IniStore::kGeneral, name);
}

void SettingsStore::put(QStringView name, const QString& text) {
    user_.setValue(IniStore::kGeneral, name, text);
}

void SettingsStore::addError(const QString& text) {
    if (!error_.isEmpty()) error_ += QStringLiteral("; ");
    error_ += text;
}

bool SettingsStore::saveFile() {
    if (user_.save()) return true;
    addError(user_.error());
    return false;
}

QString SettingsStore::ReadSetting(QStringView name) const {
    // A missing value and an empty one both give an empty string; stored() tells them apart.
    return stored(name).value_or(QString());
}

bool SettingsStore::WriteSetting(QStringView name, const QString& text) {
    // Cleared first, so the result reflects only this write.
    error_.clear();
    put(name, text);
    return saveFile();
}

QString SettingsStore::ReadMachineSetting(QStringView name) const {
    // Files are searched in the order they were given, and the first one holding the name wins.
    for (const IniStore& machine : machine_)
        if (auto value = machine.value(IniStore::kGeneral, name)) return *value;
    return {};
}

// ---- secrets ----------------------------------------------------------------------------

QString SettingsStore::loadSecret(const SecretValue& value, bool* fileChanged) {
    const QString name = QLatin1String(value.name);
    const auto legacy = stored(name);
    // With nothing in the file, the secret store decides; a missing secret reads as empty.
    if (!legacy) return secrets_.read(value.key()).value_or(QString());

    QString secret = value.decode(*legacy);
    // The file value is removed only after the secret store has accepted it. On failure it stays
    // in the file, so the next load tries again, and the decoded value is still returned.
    if (secrets_.write(value.key(), secret)) {
        user_.remove(IniStore::kGeneral, name);
        *fileChanged = true;
    } else {
        addError(QStringLiteral("cannot move %1 into %2").arg(name, secrets_.description()));
    }
    return secret;
}

void SettingsStore::saveSecret(const SecretValue& value, const QString& secret) {
    const QString name = QLatin1String(value.name);
    // On failure, the file keeps whatever an older version left there.
    if (!secrets_.write(value.key(), secret)) {
        addError(QStringLiteral("cannot store %1 in %2").arg(name, secrets_.description()));
        return;
    }
    // Whatever an older version left in the file is stale now.
    user_.remove(IniStore::kGeneral, name);
}

// ---- load -------------------------------------------------------------------------------

void SettingsStore::loadConfirmations(TDataRec& r) const {
    const TDataRec defaults;
    // Starts at 1, so index 0 of cnfArrayItem is never read.
    for (int item = 1; item < int(r.cnfArrayItem.size()); ++item) {
        if (item == kUnusedConfirmation) continue;
        // Stored answers are cut to four characters.
        QString answer = ReadSetting(confirmationName(item)).left(4);
        if (answer.isEmpty()) {
            answer = defaults.cnfArrayItem[item];
            for (const ConfirmationUpgrade& upgrade : kConfirmationUpgrades) {
                const auto old = stored(QString::fromLatin1(upgrade.oldFlag));
                if (upgrade.item == item && old && !isTrueText(old))
                    answer = QLatin1String(upgrade.whenOldFlagCleared);
            }
        } else if (item == 9 && answer == QLatin1String("2")) {
            answer = QStringLiteral("22");
        }
        r.cnfArrayItem[item] = answer;
    }
    r.cnfTimeOut = readInt(stored(u"cnfTimeOut"), defaults.cnfTimeOut);
}

// Returns whether the file changed.
bool SettingsStore::loadDropBox(TDataRec& r) {
    // When DropBoxType is missing, it defaults to 0 if ViewDropBasket is exactly "FALSE", else to
    // 3.
    r.DropBoxType = static_cast<quint8>(
        readInt(stored(u"DropBoxType"), ReadSetting(u"ViewDropBasket") == u"FALSE" ? 0 : 3));

    const auto transparency = parseDecimal(stored(u"DropBoxTransparency"));
    // Example: a transparency of 30 becomes DropBoxDiaphaneity 70. A value out of 0..100, or one
    // that is not a number, is ignored and left in the file.
    if (transparency && *transparency >= 0 && *transparency <= 100) {
        r.DropBoxDiaphaneity = 100 - static_cast<int>(*transparency);
        user_.remove(IniStore::kGeneral, u"DropBoxTransparency");
        // Written at once, so the converted value survives even without a later save.
        put(u"DropBoxDiaphaneity", QString::number(r.DropBoxDiaphaneity));
        return true;
    }
    r.DropBoxDiaphaneity = readInt(stored(u"DropBoxDiaphaneity"), TDataRec().DropBoxDiaphaneity);
    return false;
}

void SettingsStore::loadEndOfQueue(TDataRec& r) const {
    // Older versions knew only "shut down when done" and "shut down at".
    r.ExitAt = 0;
    r.ShutdownOnExit = false;
    // The old names are read first so that the newer names, when present, override them. Example:
    // ShutDownAt set and ShutdownOnExit "FALSE" give ShutdownOnExit false.
    if (const auto old = stored(u"ShutDownAt")) {
        r.ExitAt = readDate(old, 0);
        r.ShutdownOnExit = true;
    }
    if (const auto at = stored(u"ExitAt")) r.ExitAt = readDate(at, 0);
    r.ExitWhenDone = false;
    if (const auto old = stored(u"ShutDown")) {
        r.ExitWhenDone = isTrueText(old);
        r.ShutdownOnExit = true;
    }
    if (const auto done = stored(u"ExitWhenDone")) r.ExitWhenDone = isTrueText(done);
    if (const auto shutdown = stored(u"ShutdownOnExit")) r.ShutdownOnExit = isTrueText(shutdown);

    // A timed action without a time is off, whatever its flag says.
    r.ExitAtEnabled =
        r.ExitAt > 0 && readFlag(stored(u"ExitAtEnabled"), ValueRule::FlagSetWhenMissing);
    // HangUpAt must already be read; LoadSettings calls this after the field loop.
    r.HangUpAtEnabled =
        r.HangUpAt > 0 && readFlag(stored(u"HangUpAtEnabled"), ValueRule::FlagSetWhenMissing);
}

void SettingsStore::loadLists(TDataRec& r) const {
    const TDataRec defaults;
    for (const TypeList& list : kTypeLists) {
        const QString text = ReadSetting(QString::fromLatin1(list.name));
        // Missing or empty gives the default list; the stored empty text, or the older "none" for
        // IgnoringTypes, gives an empty list.
        if (text.isEmpty())
            r.*list.member = defaults.*list.member;
        else if (text == QLatin1String(list.emptyText) ||
                 (list.alsoEmpty && text == QLatin1String(list.alsoEmpty)))
            r.*list.member = QString();
        else
            r.*list.member = text;
    }

    for (int mode = 0; mode < int(r.spTable.size()); ++mode) {
        // Older versions stored kilobytes; no real limit in bytes is that small.
        const auto storedLimit = parseInt(stored(speedName(mode)));
        // A missing or unparsable limit takes the default unscaled.
        int limit = storedLimit.value_or(defaults.spTable[mode]);
        // Example: 8 becomes 8192 and -10 becomes -10240. The qint64 cast keeps std::abs defined
        // for the lowest int.
        if (storedLimit && std::abs(qint64(limit)) < 50) limit *= 1024;
        // A limit of nothing would hold every download forever; the options dialog stores
        // 0 as 1 KiB/s too.
        r.spTable[mode] = limit == 0 ? 1024 : limit;
    }

    for (int n = 0; n < int(r.BrowserSortColumn.size()); ++n) {
        r.BrowserSortColumn[n] = readInt(stored(QStringLiteral("BrowserSortColumn%1").arg(n)),
                                         defaults.BrowserSortColumn[n]);
        r.BrowserSortOrder[n] = static_cast<quint8>(readInt(
            stored(QStringLiteral("BrowserSortOrder%1").arg(n)), defaults.BrowserSortOrder[n]));
    }
}

void SettingsStore::loadAppearance(TDataRec& r) const {
    const TDataRec defaults;
    r.CurrentLanguage = ReadSetting(u"CurrentLanguage");
    // The user's file, then the machine files, then the record's default.
    if (r.CurrentLanguage.isEmpty()) r.CurrentLanguage = ReadMachineSetting(u"CurrentLanguage");
    if (r.CurrentLanguage.isEmpty()) r.CurrentLanguage = defaults.CurrentLanguage;

    const auto style = stored(u"Office11Style");
    // "FALSE" gives 2; a number outside 0..5, the default included, gives 4. Example: 9 gives 4.
    if (style == u"FALSE") {
        r.Office11Style = 2;
    } else {
        const int number = readInt(style, defaults.Office11Style);
        r.Office11Style = static_cast<quint8>(number < 0 || number >= 6 ? 4 : number);
    }

    // Colours nobody changed follow the look; without themes that is the fixed set.
    if (diagramColours(r) == defaultDiagramColours(r)) {
        r.DiagramStartColor = r.DefDiagramStartColor = defaults.DefDiagramStartColor;
        r.DiagramFinalColor = r.DefDiagramFinalColor = defaults.DefDiagramFinalColor;
        r.DiagramMainColor = r.DefDiagramMainColor = defaults.DefDiagramMainColor;
        r.DiagramShadowColor = r.DefDiagramShadowColor = defaults.DefDiagramShadowColor;
    }

    static const QRegularExpression kCommaBlanks(QStringLiteral(",\\s*"));
    // "a,b,  c" becomes "a, b, c".
    r.PreviewAllowedFor.replace(kCommaBlanks, QStringLiteral(", "));
}

// Unlike LoadSettings, this applies no clamps, reads no secrets and skips the kLoadedApart fields,
// which are left at their defaults.
TDataRec SettingsStore::ReadPlainSettings() const {
    TDataRec r;
    for (const SettingField& field : settingFields())
        if (!(field.flags & kLoadedApart)) field.read(stored(field.valueName()), r);
    loadLists(r);
    return r;
}

TDataRec SettingsStore::LoadSettings(const LoadContext& context) {
    error_.clear();
    TDataRec r;
    bool fileChanged = false;

    // A fresh installation uses the queue; one that already has settings keeps priorities.
    const auto queue = stored(u"UseDownloadQueue");
    // Only exactly "TRUE" or "FALSE" counts; otherwise an empty AcceptDroppedURLs stands for a
    // fresh installation and turns the queue on.
    if (queue == u"TRUE" || queue == u"FALSE")
        r.UseDownloadQueue = queue == u"TRUE";
    else
        r.UseDownloadQueue = ReadSetting(u"AcceptDroppedURLs").isEmpty();

    r.PauseBeforeNext = isTrueText(stored(u"PauseBeforeNext"));
    // A negative pause is raised to 0.
    r.PauseBeforeNextVal = std::max(0.0, readDate(stored(u"PauseBeforeNextVal"), 0));
    loadConfirmations(r);

    for (const SettingField& field : settingFields())
        if (!(field.flags & kLoadedApart)) field.read(stored(field.valueName()), r);

    const int showValuesIn = readInt(stored(u"ShowValuesIn"), 0);
    // Always 0 or 1: -3 % 2 is -1, and its absolute value is 1.
    r.ShowValuesIn = static_cast<quint8>(std::abs(showValuesIn % 2));
    if (r.ViewSortHistory == 0) r.ViewSortHistory = 1;

    fileChanged |= loadDropBox(r);
    // Read only while the category tree is shown; otherwise it is 0.
    r.ViewCurrentCategory = r.ViewCategoryTree ? readInt(stored(u"ViewCurrentCategory"), 0) : 0;

    // Older versions added silently when AutoAdd was exactly "TRUE" or AutoStartAfterAdd was.
    const bool autoAddStoredTrue = isTrueText(stored(u"AutoAdd"));
    r.AutoAddMode = readInt(stored(u"AutoAddMode"),
                            isTrueText(stored(u"AutoStartAfterAdd")) || autoAddStoredTrue ? 0 : 2);
    // Modes 1 and 3 are read as 0.
    if (r.AutoAddMode == 1 || r.AutoAddMode == 3) r.AutoAddMode = 0;

    r.StartFlag = context.start;

    loadEndOfQueue(r);

    r.DefFolder = r.DefFolder.isEmpty() ? UserFolders::downloadsFolder()
                                        : UserFolders::withSlash(r.DefFolder);
    // The external dialer wins when both are set.
    if (r.UseExternalDialer) r.DialUp = false;

    // Runs after the field loop, so the secret store's passwords replace any field read before.
    for (const SecretValue& value : secretValues()) {
        const QString secret = loadSecret(value, &fileChanged);
        if (value.member) r.*value.member = secret;
    }
    r.DefPassword = r.DefPassword.trimmed();
    loadLists(r);

    const QString appData = ReadSetting(u"AppDataPath");
    // UseLocalDataPath wins; otherwise AppDataPath counts only when it is an absolute path to an
    // existing folder.
    if (r.UseLocalDataPath)
        r.DataFolder = UserFolders::programFolder();
    else if (QDir::isAbsolutePath(appData) && QFileInfo(appData).isDir())
        r.DataFolder = UserFolders::withSlash(appData);
    else
        r.DataFolder = UserFolders::defaultDataFolder();

    loadAppearance(r);

    // Without a stored choice, links from the browser are added the way other links are.
    r.BrowserAddUsing =
        readInt(stored(u"BrowserAddUsing"), !r.AutoAdd ? 1 : (r.AutoAddMode == 2 ? 2 : 0));

    // Last, so that converted and defaulted values are clamped too.
    clampForLaterArithmetic(r);
    // Saved only when a value was moved or converted; a failure adds to error_.
    if (fileChanged) saveFile();
    return r;
}

// ---- save -------------------------------------------------------------------------------

bool SettingsStore::SaveSettingValues(const TDataRec& r, std::initializer_list<QStringView> names) {
    error_.clear();
    for (const QStringView name : names) {
        // Names match without regard to case and are written under the spelling passed in.
        // UseDownloadQueue is not among settingFields, so it is handled here; a name that matches
        // nothing is ignored.
        if (name.compare(u"UseDownloadQueue", Qt::CaseInsensitive) == 0) {
            put(name, flagText(r.UseDownloadQueue));
            continue;
        }
        for (const SettingField& field : settingFields())
            if (name.compare(field.valueName(), Qt::CaseInsensitive) == 0)
                put(name, field.format(r));
    }
    // The result comes from error_ rather than from saveFile.
    saveFile();
    return error_.isEmpty();
}

bool SettingsStore::SaveSettings(const TDataRec& r, bool mainWindowExists) {
    error_.clear();
    put(u"AppDataPath", r.DataFolder);
    put(u"UseDownloadQueue", flagText(r.UseDownloadQueue));
    put(u"PauseBeforeNext", flagText(r.PauseBeforeNext));
    put(u"PauseBeforeNextVal", encodeOleHex(r.PauseBeforeNextVal));
    for (int item = 1; item < int(r.cnfArrayItem.size()); ++item)
        if (item != kUnusedConfirmation) put(confirmationName(item), r.cnfArrayItem[item]);
    put(u"cnfTimeOut", QString::number(r.cnfTimeOut));

    for (const SettingField& field : settingFields()) {
        // The read-only fields and the fields whose condition does not hold keep whatever the file
        // already has.
        const bool skip = (field.flags & kReadOnly) || ((field.flags & kWhenDialUp) && !r.DialUp) ||
                          ((field.flags & kWhenExternalDialer) && !r.UseExternalDialer) ||
                          ((field.flags & kWhenMainWindow) && !mainWindowExists);
        if (!skip) put(field.valueName(), field.format(r));
    }

    for (const TypeList& list : kTypeLists) {
        const QString& types = r.*list.member;
        put(QString::fromLatin1(list.name),
            types.isEmpty() ? QLatin1String(list.emptyText) : types);
    }
    for (int mode = 0; mode < int(r.spTable.size()); ++mode)
        put(speedName(mode), QString::number(r.spTable[mode]));
    for (int n = 0; n < int(r.BrowserSortColumn.size()); ++n) {
        put(QStringLiteral("BrowserSortColumn%1").arg(n), QString::number(r.BrowserSortColumn[n]));
        put(QStringLiteral("BrowserSortOrder%1").arg(n), QString::number(r.BrowserSortOrder[n]));
    }

    for (const SecretValue& value : secretValues())
        if (value.member && (!value.onlyWithDialUp || r.DialUp)) saveSecret(value, r.*value.member);

    // One save for everything, so the file never holds half of a record; older versions
    // wrote value by value and wrote UseDownloadQueue a second time, which here would
    // change nothing.
    saveFile();
    // A failed secret write also makes this false, even when the file itself was saved.
    return error_.isEmpty();
}

}  // namespace vantrel
