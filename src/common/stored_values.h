#pragma once

#include <QString>
#include <QStringView>

namespace vantrel {

// Single named values under the program's settings key, for the parts that keep a value of
// their own beside the settings record (the highest category number handed out, the day the
// history was last cut). Names compare without regard to case.
class StoredValues {
public:
    virtual ~StoredValues() = default;

    // Empty when the value is not stored.
    virtual QString ReadSetting(QStringView name) const = 0;
    // Writes the value to the settings file at once; false when it could not be written.
    virtual bool WriteSetting(QStringView name, const QString& text) = 0;
};

}  // namespace vantrel
