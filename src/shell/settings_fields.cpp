/*
 * Maps each stored setting key to a member of TDataRec, with a value rule and, on some entries, a
 * further tag, and converts between the stored text and that member. SettingField::read picks a
 * parser by the member's type (bool, QString, double, quint32, qint64 or any other integer) and
 * takes the fallback for a missing or unreadable value from a default-constructed TDataRec.
 * SettingField::format writes the text those parsers read back. The free helpers below carry the
 * parsing rules that read relies on, and settingFields hands out the table in its written order.
 */
#include "shell/settings_fields.h"

#include <cmath>
#include <limits>

#include "common/ole_date.h"

namespace vantrel {

namespace {

using R = TDataRec;
// Short names keep the table rows on one line each.
constexpr ValueRule kExact = ValueRule::FlagExact;
constexpr ValueRule kSetWhenMissing = ValueRule::FlagSetWhenMissing;
constexpr ValueRule kEmptyIsDefault = ValueRule::TextEmptyIsDefault;
// In rows that also carry a tag, kPlain fills the rule's place so that the tag can follow it.
constexpr ValueRule kPlain = ValueRule::Plain;

// clang-format off
const SettingField kFields[] = {
    // Proxies and connections (the passwords live in the secret store).
    {"HTTPUseProxy", &R::HTTPUseProxy},
    {"HTTPProxAddr", &R::HTTPProxAddr},
    {"HTTPProxPort", &R::HTTPProxPort},
    {"HTTPProxUser", &R::HTTPProxUser},
    {"FTPUseProxy", &R::FTPUseProxy},
    {"FTPProxAddr", &R::FTPProxAddr},
    {"FTPProxPort", &R::FTPProxPort},
    {"FTPProxUser", &R::FTPProxUser},
    {"RTSPUseProxy", &R::RTSPUseProxy},
    {"RTSPProxAddr", &R::RTSPProxAddr},
    {"RTSPProxPort", &R::RTSPProxPort},
    {"RTSPProxUser", &R::RTSPProxUser},
    {"UseNTLMAuthentication", &R::UseNTLMAuthentication, kExact},
    {"ProxyRollback", &R::ProxyRollback},

    // Defaults for new downloads.
    {"DefThreads", &R::DefThreads},
    {"DefFolder", &R::DefFolder},
    {"DefFileName", &R::DefFileName, kEmptyIsDefault},
    {"DefURL", &R::DefURL, kEmptyIsDefault},
    {"DefComment", &R::DefComment, kEmptyIsDefault},
    {"DefUser", &R::DefUser},
    {"DefscEnable", &R::DefscEnable, kExact},
    {"DefscMode", &R::DefscMode},
    {"DefscTime", &R::DefscTime},
    {"DefscWeekday", &R::DefscWeekday},
    {"DefscDay", &R::DefscDay},
    {"DefscMonth", &R::DefscMonth},
    {"DefReferer", &R::DefReferer},
    {"DefRefererType", &R::DefRefererType},
    {"DefCategory", &R::DefCategory},
    {"DefLogMessages", &R::DefLogMessages, kExact},
    {"DefLogKinds", &R::DefLogKinds, kEmptyIsDefault},
    {"DefPriority", &R::DefPriority},

    // File types and descriptions.
    {"AcceptFileTypes", &R::AcceptFileTypes, kSetWhenMissing},
    {"NNUrlCatch", &R::NNUrlCatch, kExact},
    {"NCUrlCatch", &R::NCUrlCatch, kExact},
    {"OperaUrlCatch", &R::OperaUrlCatch, kExact},
    {"NN6UrlCatch", &R::NN6UrlCatch, kExact},
    {"IEUrlCatch", &R::IEUrlCatch, kSetWhenMissing},
    {"IntegrationTemporaryOff", &R::IntegrationTemporaryOff, kSetWhenMissing},
    {"IECntxMenuCatch", &R::IECntxMenuCatch, kSetWhenMissing},
    {"AutoAdd", &R::AutoAdd, kSetWhenMissing},
    {"AutoAddMode", &R::AutoAddMode, kPlain, kLoadedApart},
    {"DescrName", &R::DescrName, kEmptyIsDefault},
    {"LastClpUrl", &R::LastClpUrl, kPlain, kReadOnly},
    {"ToTray", &R::ToTray, kExact},
    {"Clipboard", &R::Clipboard, kSetWhenMissing},
    {"Clear", &R::Clear, kExact},
    {"Descript", &R::Descript, kExact},
    {"DOSEnc", &R::DOSEnc, kExact},
    {"BrowseArchives", &R::BrowseArchives, kExact},

    // Dial-up.
    {"DialUp", &R::DialUp, kExact},
    {"DialEntryName", &R::DialEntryName, kPlain, kWhenDialUp},
    {"DialLogin", &R::DialLogin, kPlain, kWhenDialUp},
    {"DialTryes", &R::DialTryes, kPlain, kWhenDialUp},
    {"DialInterval", &R::DialInterval, kPlain, kWhenDialUp},
    {"DialWindowTitle", &R::DialWindowTitle, kEmptyIsDefault, kReadOnly},
    {"UseExternalDialer", &R::UseExternalDialer, kExact},
    {"ExtDialerDial", &R::ExtDialerDial, kPlain, kWhenExternalDialer},
    {"ExtDialerHangup", &R::ExtDialerHangup, kPlain, kWhenExternalDialer},
    {"ExtDialerInterval", &R::ExtDialerInterval, kPlain, kReadOnly},

    // Transfers.
    {"HTTPTimeOut", &R::HTTPTimeOut},
    {"FTPTimeOut", &R::FTPTimeOut},
    {"Attempts", &R::Attempts},
    {"PauseBetweenReconnect", &R::PauseBetweenReconnect},
    {"AutoContinue", &R::AutoContinue, kExact},
    {"MinHelpSize", &R::MinHelpSize},
    {"DoNotRestartFromBeginning", &R::DoNotRestartFromBeginning, kSetWhenMissing},
    {"AcceptDroppedURLs", &R::AcceptDroppedURLs, kSetWhenMissing},
    {"MaxID", &R::MaxID},
    // An existing empty user agent stays empty: the user chose to send none.
    {"UserAgent", &R::UserAgent},
    {"AcceptGZip", &R::AcceptGZip, kExact},
    {"DblClickAction", &R::DblClickAction},
    {"LogLimit", &R::LogLimit},
    {"HistoryPeriod", &R::HistoryPeriod},
    {"OpenCompleteFile", &R::OpenCompleteFile},
    {"OpenCommandLine", &R::OpenCommandLine},
    {"FileDateTimeFromServer", &R::FileDateTimeFromServer, kSetWhenMissing},
    {"OverwriteMode", &R::OverwriteMode},

    // End of queue and power.
    {"HangUp", &R::HangUp, kExact},
    {"HangUpAtEnabled", &R::HangUpAtEnabled, kSetWhenMissing, kLoadedApart},
    {"HangUpAt", &R::HangUpAt},
    {"ExitWhenDone", &R::ExitWhenDone, kExact, kLoadedApart},
    {"ExitAtEnabled", &R::ExitAtEnabled, kSetWhenMissing, kLoadedApart},
    {"ExitAt", &R::ExitAt, kPlain, kLoadedApart},
    {"ShutdownOnExit", &R::ShutdownOnExit, kExact, kLoadedApart},
    {"ForceShutdown", &R::ForceShutdown, kSetWhenMissing, kReadOnly},
    {"AlternateShutdown", &R::AlternateShutdown, kExact, kReadOnly},
    {"Hibernate", &R::Hibernate, kExact},
    {"AddOnTop", &R::AddOnTop, kSetWhenMissing},

    // Display.
    {"SpeedInterval", &R::SpeedInterval},
    {"PassiveModeFTP", &R::PassiveModeFTP, ValueRule::FlagUnlessFalse},
    {"ViewBytesLong", &R::ViewBytesLong, kExact},
    {"ViewDelStopped", &R::ViewDelStopped, kExact},
    {"ViewToolbar", &R::ViewToolbar, kSetWhenMissing},
    {"ViewTextLabels", &R::ViewTextLabels, kSetWhenMissing},
    {"ViewStatusBar", &R::ViewStatusBar, kSetWhenMissing},
    {"ViewInfoView", &R::ViewInfoView, kSetWhenMissing},
    {"ViewDownloadMap", &R::ViewDownloadMap, kSetWhenMissing},
    {"ViewProgressView", &R::ViewProgressView, kSetWhenMissing},
    {"ViewLogView", &R::ViewLogView, kSetWhenMissing},
    {"ViewLegend", &R::ViewLegend, kSetWhenMissing},
    {"ViewSpeedMonitor", &R::ViewSpeedMonitor, kSetWhenMissing},
    {"ViewSplashScreen", &R::ViewSplashScreen, kSetWhenMissing, kWhenMainWindow},
    {"ViewCategoryTree", &R::ViewCategoryTree, kSetWhenMissing},
    {"ViewGridLines", &R::ViewGridLines, kSetWhenMissing},
    {"ViewGrayButtons", &R::ViewGrayButtons, kExact},
    {"ViewHistory", &R::ViewHistory, kExact},
    {"ViewDetails", &R::ViewDetails, kExact},
    {"ViewHistoryDetails", &R::ViewHistoryDetails, kExact},
    {"DropBoxDiaphaneity", &R::DropBoxDiaphaneity, kPlain, kLoadedApart},
    {"ViewSortHistory", &R::ViewSortHistory},
    {"ViewCurrentCategory", &R::ViewCurrentCategory, kPlain, kLoadedApart},
    {"HidePercentProgress", &R::HidePercentProgress, kExact, kReadOnly},
    {"DontHideVantrel", &R::DontHideVantrel, kExact, kReadOnly},
    {"DecodeURLs", &R::DecodeURLs, kExact, kReadOnly},
    {"FTPConnReusing", &R::FTPConnReusing, kExact},
    {"UseIECookies", &R::UseIECookies, kSetWhenMissing},
    {"SpeedMode", &R::SpeedMode},
    {"MaximumActiveDownloads", &R::MaximumActiveDownloads},
    {"StartAdded", &R::StartAdded, kSetWhenMissing},
    {"StartMostPriority", &R::StartMostPriority, kSetWhenMissing},
    {"OpenCancelledLinks", &R::OpenCancelledLinks, kSetWhenMissing},
    {"NeverCatchSites", &R::NeverCatchSites},
    {"MinCatchSize", &R::MinCatchSize},
    {"WriteLogToDisk", &R::WriteLogToDisk, kExact, kReadOnly},
    {"IEDropBoxAlign", &R::IEDropBoxAlign, kExact, kReadOnly},
    {"ClosedRegetCounter", &R::ClosedRegetCounter, kExact},
    {"AddToQueue", &R::AddToQueue, kSetWhenMissing, kReadOnly},
    // No Internet Explorer here: a missing method is 0 and nothing is registered again.
    {"IntegrationMethod", &R::IntegrationMethod},
    {"HideIcons", &R::HideIcons, kExact, kReadOnly},
    {"UseGetInfoWindow", &R::UseGetInfoWindow, kSetWhenMissing},
    {"ExpPeriod", &R::ExpPeriod, kExact},
    {"ExpCompleted", &R::ExpCompleted, kSetWhenMissing},
    {"ExpSince", &R::ExpSince},
    {"ExpTo", &R::ExpTo},
    {"ExpFormat", &R::ExpFormat},
    {"ExpFields", &R::ExpFields, kEmptyIsDefault},
    {"ExpLastDir", &R::ExpLastDir},
    {"EnableSounds", &R::EnableSounds, kSetWhenMissing},
    {"Sounds", &R::Sounds, kEmptyIsDefault},
    {"DontChangeDownloadQueue", &R::DontChangeDownloadQueue, kExact},
    {"CurrentLanguage", &R::CurrentLanguage, kPlain, kLoadedApart},
    {"XCloses", &R::XCloses, kExact},
    {"GlobalHotKeysOff", &R::GlobalHotKeysOff, kExact},
    {"UseLocalDataPath", &R::UseLocalDataPath, kExact},
    {"DropBoxType", &R::DropBoxType, kPlain, kLoadedApart},
    {"ActualDropBoxType", &R::ActualDropBoxType},
    {"BlackoutPercent", &R::BlackoutPercent, kPlain, kReadOnly},
    {"Office11Style", &R::Office11Style, kPlain, kLoadedApart},
    {"DiagramStartColor", &R::DiagramStartColor},
    {"DiagramFinalColor", &R::DiagramFinalColor},
    {"DiagramMainColor", &R::DiagramMainColor},
    {"DiagramShadowColor", &R::DiagramShadowColor},
    {"DefDiagramStartColor", &R::DefDiagramStartColor},
    {"DefDiagramFinalColor", &R::DefDiagramFinalColor},
    {"DefDiagramMainColor", &R::DefDiagramMainColor},
    {"DefDiagramShadowColor", &R::DefDiagramShadowColor},
    {"AverageSpeed", &R::AverageSpeed, kExact},
    {"PreviewAllowedFor", &R::PreviewAllowedFor, kEmptyIsDefault},
    {"NVCheckPeriod", &R::NVCheckPeriod},
    {"BrowserAddUsing", &R::BrowserAddUsing, kPlain, kLoadedApart},
    {"ClpBrdSkipExisting", &R::ClpBrdSkipExisting, kExact, kReadOnly},
    {"DisablePostProcessing", &R::DisablePostProcessing, kExact, kReadOnly},
    {"KeepInTrash", &R::KeepInTrash, kPlain, kReadOnly},
    {"CrashReportMailTo", &R::CrashReportMailTo, kEmptyIsDefault, kReadOnly},
    {"UpdateCheckURL", &R::UpdateCheckURL, kEmptyIsDefault, kReadOnly},
};
// clang-format on

// Narrower integers keep the low bits of the 32-bit number, as an assignment would.
template <typename T>
T readNarrow(const std::optional<QString>& stored, T fallback) {
    // parseInt has already rejected text outside the int range, so only numbers that fit in an int
    // reach the cast. For example, a stored 65537 read into a 16-bit unsigned member becomes 1.
    const auto n = parseInt(stored);
    return n ? static_cast<T>(*n) : fallback;
}

// At most 8 hex digits are accepted, so the text always fits in 32 bits; missing or empty text
// falls back, and "FF0000" reads as 0xFF0000.
quint32 readColour(const std::optional<QString>& stored, quint32 fallback) {
    if (!stored || stored->isEmpty() || stored->size() > 8) return fallback;
    bool ok = false;
    const uint value = stored->toUInt(&ok, 16);
    return ok ? value : fallback;
}

// A missing key always falls back. Stored empty text falls back only under TextEmptyIsDefault;
// under every other rule the empty text is kept as it is.
QString readText(const std::optional<QString>& stored, ValueRule rule, const QString& fallback) {
    if (!stored) return fallback;
    if (rule == ValueRule::TextEmptyIsDefault && stored->isEmpty()) return fallback;
    return *stored;
}

}  // namespace

// The span refers to the static table, so it stays valid for the whole run.
std::span<const SettingField> settingFields() {
    return kFields;
}

// The match is exact and case-sensitive: "true", "1" and " TRUE" all read as false.
bool isTrueText(const std::optional<QString>& stored) {
    return stored && *stored == QLatin1String("TRUE");
}

// The rule decides how text other than "TRUE" or "FALSE" reads. For example, "yes" is false under
// FlagSetWhenMissing, true under FlagUnlessFalse and false under FlagExact. Under
// FlagSetWhenMissing a missing or empty value reads as true, and under FlagUnlessFalse only the
// exact text "FALSE" reads as false.
bool readFlag(const std::optional<QString>& stored, ValueRule rule) {
    switch (rule) {
        case ValueRule::FlagSetWhenMissing:
            return !stored || stored->isEmpty() || *stored == QLatin1String("TRUE");
        case ValueRule::FlagUnlessFalse:
            return !stored || *stored != QLatin1String("FALSE");
        case ValueRule::FlagExact:
        case ValueRule::Plain:
        case ValueRule::TextEmptyIsDefault:
            break;
    }
    // FlagExact and the non-flag rules all come here and need exactly "TRUE".
    return isTrueText(stored);
}

// readFlag reads these two words back as written under every rule.
QString flagText(bool flag) {
    return flag ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

// Empty text, non-digits and numbers beyond the qint64 range all make toLongLong report failure,
// which gives nullopt.
std::optional<qint64> parseDecimal(const std::optional<QString>& stored) {
    if (!stored) return std::nullopt;
    bool ok = false;
    const qint64 value = stored->toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// The range check comes before the cast, so "3000000000" gives nullopt instead of a wrapped
// negative number.
std::optional<int> parseInt(const std::optional<QString>& stored) {
    const auto n = parseDecimal(stored);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*n);
}

// The fallback is used for a missing value, text that is not a number, or a number outside the int
// range.
int readInt(const std::optional<QString>& stored, int fallback) {
    return parseInt(stored).value_or(fallback);
}

double readDate(const std::optional<QString>& stored, double fallback) {
    if (!stored) return fallback;
    const auto days = decodeOleHex(*stored);
    // A decoded value that is NaN or infinite is replaced by the fallback, so only finite day
    // counts reach the record.
    return days && std::isfinite(*days) ? *days : fallback;
}

// The defaults record is built on the first call and then shared. It gives each member the value
// it takes when the stored text is missing or unreadable. The member variant holds a member
// pointer, and std::visit instantiates the lambda once for each pointer type. T is the member's
// own type, with the reference that record.*field yields stripped off.
void SettingField::read(const std::optional<QString>& stored, TDataRec& record) const {
    static const TDataRec defaults;
    std::visit(
        [&](auto field) {
            using T = std::remove_cvref_t<decltype(record.*field)>;
            const T& fallback = defaults.*field;
            if constexpr (std::is_same_v<T, bool>) {
                // Flags never use the default record: a missing flag reads by its rule alone, so
                // the default value of a bool member has no effect here.
                record.*field = readFlag(stored, rule);
            } else if constexpr (std::is_same_v<T, QString>) {
                record.*field = readText(stored, rule, fallback);
            } else if constexpr (std::is_same_v<T, double>) {
                // Every double member is read as an OLE date.
                record.*field = readDate(stored, fallback);
            } else if constexpr (std::is_same_v<T, quint32>) {
                record.*field = readColour(stored, fallback);
            } else if constexpr (std::is_same_v<T, qint64>) {
                // qint64 members take the full 64-bit range without narrowing.
                record.*field = parseDecimal(stored).value_or(fallback);
            } else {
                // This branch takes every remaining member type, int included. For int the cast in
                // readNarrow changes nothing.
                record.*field = readNarrow<T>(stored, fallback);
            }
        },
        member);
}

// Produces the text that read turns back into the same value. This holds for narrow integers too,
// since their decimal text parses within the int range.
QString SettingField::format(const TDataRec& record) const {
    return std::visit(
        [&](auto field) -> QString {
            using T = std::remove_cvref_t<decltype(record.*field)>;
            const T& value = record.*field;
            if constexpr (std::is_same_v<T, bool>) {
                return flagText(value);
            } else if constexpr (std::is_same_v<T, QString>) {
                return value;
            } else if constexpr (std::is_same_v<T, double>) {
                return encodeOleHex(value);
            } else if constexpr (std::is_same_v<T, quint32>) {
                // The value is padded with zeros to exactly 8 uppercase hex digits (0xFF00 becomes
                // "0000FF00"), which stays within the length that readColour accepts.
                return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
            } else {
                // Integers of every width are written in decimal, the form parseDecimal reads.
                return QString::number(value);
            }
        },
        member);
}

}  // namespace vantrel
