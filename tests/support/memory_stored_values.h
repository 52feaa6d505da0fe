#pragma once

#include <QMap>
#include <QString>

#include "common/stored_values.h"

namespace vantrel::test {

// Stored values in memory, for tests of the parts that keep a value of their own.
class MemoryStoredValues : public StoredValues {
public:
    QString ReadSetting(QStringView name) const override {
        return values.value(name.toString().toLower());
    }
    bool WriteSetting(QStringView name, const QString& text) override {
        values.insert(name.toString().toLower(), text);
        return true;
    }

    QMap<QString, QString> values;  // names in lower case
};

}  // namespace vantrel::test
