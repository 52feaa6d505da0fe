#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

struct TDataRec;

// Which links count as downloads, by the extension of their file name: with "accept" on,
// those whose extension is in the accepting list; otherwise all but those in the ignoring
// list. A link without an extension never passes.
class FileTypeFilter {
public:
    FileTypeFilter(bool accept, const QString& acceptingTypes, const QString& ignoringTypes);
    // The filter the settings describe (AcceptFileTypes, AcceptingTypes, IgnoringTypes).
    static FileTypeFilter fromSettings(const TDataRec& settings);

    bool passes(const QString& address) const;

    // The extension the filter looks at, upper case: after the last "." of the link's file
    // name (escapes decoded), or of the whole address when it names no file.
    static QString extensionOf(const QString& address);
    // The items of a type list ("ZIP, .rar;7z"), upper case.
    static QStringList parseTypes(const QString& list);

private:
    bool accept_;
    QStringList types_;
};

}  // namespace vantrel
