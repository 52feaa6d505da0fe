#pragma once

#include <QString>
#include <optional>
#include <span>
#include <variant>

#include "common/settings_record.h"

namespace vantrel {

// How a stored text becomes a field of TDataRec. Numbers, date-times and colours have one
// reading each (their type says which); flags and texts differ from value to value.
enum class ValueRule : quint8 {
    Plain,               // numbers, date-times, colours; texts whose empty value stays empty
    FlagExact,           // set only by exactly "TRUE"
    FlagSetWhenMissing,  // set when missing, empty or "TRUE"; any other text clears
    FlagUnlessFalse,     // set unless the text is exactly "FALSE"
    TextEmptyIsDefault,  // an empty text reads as the default, like a missing one
};

enum SettingFieldFlag : quint8 {
    kReadOnly = 1,            // read but never written: a user may set it by hand
    kLoadedApart = 2,         // its reading depends on other values; written like the rest
    kWhenDialUp = 4,          // written only while DialUp is set
    kWhenExternalDialer = 8,  // written only while UseExternalDialer is set
    kWhenMainWindow = 16,     // written only when the main window exists
};

// A value of the settings file that maps to one field of TDataRec.
struct SettingField {
    using Member = std::variant<bool TDataRec::*, int TDataRec::*, qint16 TDataRec::*,
                                quint8 TDataRec::*, qint64 TDataRec::*, double TDataRec::*,
                                quint32 TDataRec::*, QString TDataRec::*>;
    const char* name;
    Member member;
    ValueRule rule = ValueRule::Plain;
    quint8 flags = 0;

    QString valueName() const { return QString::fromLatin1(name); }
    // Sets the field from the stored text (nullopt: the value is missing); a text that does
    // not parse leaves the default of a fresh record.
    void read(const std::optional<QString>& stored, TDataRec& record) const;
    QString format(const TDataRec& record) const;
};

// The values that are read and written one to one, in the order of the settings tables.
// Values that the file holds in another shape (type lists, the speed table, arrays,
// passwords, the confirmation items) are handled by the settings store itself.
std::span<const SettingField> settingFields();

// The encodings of single values.
bool isTrueText(const std::optional<QString>& stored);
// The flag rules of ValueRule; any other rule reads like FlagExact.
bool readFlag(const std::optional<QString>& stored, ValueRule rule);
QString flagText(bool flag);
std::optional<qint64> parseDecimal(const std::optional<QString>& stored);
// A 32-bit decimal number; nullopt when missing, not a number or out of range.
std::optional<int> parseInt(const std::optional<QString>& stored);
int readInt(const std::optional<QString>& stored, int fallback);
// A date-time of 16 hexadecimal digits; anything else, or a value that is no finite number,
// gives `fallback`.
double readDate(const std::optional<QString>& stored, double fallback);

}  // namespace vantrel
