#include "shell/properties_closing.h"

#include "protocols/percent_coding.h"
#include "shell/address_text.h"
#include "shell/schedule_fields.h"

namespace vantrel {

namespace {

constexpr int kIncorrectDayMessage = 264;
constexpr int kIncorrectAddressMessage = 266;

QString withFinalSlash(QString folder) {
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

}  // namespace

std::optional<ClosingRefusal> checkClosing(const ClosingInput& input) {
    if (input.scheduleOn && !parseScheduleDay(input.dayText))
        return ClosingRefusal{kIncorrectDayMessage, ClosingRefusal::Page::kScheduler,
                              ClosingRefusal::Field::kDay};
    const QString address = RemoveDoubledPrefix(input.address.trimmed());
    if (!input.defaultsMode && (address.isEmpty() || isOnlyKnownPrefix(address)))
        return ClosingRefusal{kIncorrectAddressMessage, ClosingRefusal::Page::kGeneral,
                              ClosingRefusal::Field::kAddress};
    return std::nullopt;
}

ClosingAddress closingAddress(const QString& typed, bool decodeAddresses) {
    QString address = RemoveDoubledPrefix(typed.trimmed());
    address = decodeAddresses ? DecodeAddress(address) : EncodeAddress(address);
    address = CompleteScheme(address);
    ClosingAddress result{address, std::nullopt, std::nullopt};
    if (const auto login = SplitCredentials(address)) {
        result.address = login->address;
        result.user = login->user;
        result.password = login->password;
    }
    return result;
}

TargetPath splitTargetPath(const QString& pathText, bool defaultsMode,
                           const QString& defaultFolder) {
    const QString text = pathText.trimmed();
    TargetPath target;
    if (defaultsMode) {
        target.folder = text;
    } else {
        const qsizetype slash = text.lastIndexOf(u'/');
        target.folder = text.left(slash + 1);
        target.name = text.sliced(slash + 1);
        if (target.name.isEmpty()) target.name = QStringLiteral("download.dat");
    }
    if (target.folder.isEmpty()) target.folder = defaultFolder;
    target.folder = withFinalSlash(target.folder);
    return target;
}

}  // namespace vantrel
