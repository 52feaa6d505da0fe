#pragma once

#include <QString>
#include <optional>

namespace vantrel {

// What the properties dialog checks and cleans when the user confirms it (OK or Start),
// kept apart from its widgets.

// A refusal: the message to show, the page to switch to and the field to focus.
struct ClosingRefusal {
    enum class Page { kGeneral, kScheduler };
    enum class Field { kAddress, kDay };
    int message;  // 264 incorrect day (shown with the day text), 266 not a correct address
    Page page;
    Field field;

    bool operator==(const ClosingRefusal&) const = default;
};

struct ClosingInput {
    QString address;
    QString dayText;
    bool scheduleOn = false;
    bool defaultsMode = false;  // "http://" alone is a valid default address
};

// The dialog stays open with the refusal's message; nullopt lets it close. The address is
// judged without a doubled prefix (see RemoveDoubledPrefix).
std::optional<ClosingRefusal> checkClosing(const ClosingInput& input);

// The address the job takes when the dialog closes, with the login that was written into it.
struct ClosingAddress {
    QString address;
    std::optional<QString> user;      // set when the address carried a login
    std::optional<QString> password;
};
// Doubled prefix removed, escapes decoded (`decodeAddresses`, the DecodeURLs setting) or
// blanks and "#" escaped, a missing scheme completed, a login taken out.
ClosingAddress closingAddress(const QString& typed, bool decodeAddresses);

// The save-as field split into the job's folder (always ending in "/") and file name. In the
// defaults mode the field holds a folder alone and the name stays empty.
struct TargetPath {
    QString folder;
    QString name;

    bool operator==(const TargetPath&) const = default;
};
TargetPath splitTargetPath(const QString& pathText, bool defaultsMode,
                           const QString& defaultFolder);

}  // namespace vantrel
