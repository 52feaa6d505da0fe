/*
 * Decides from a link's extension whether it counts as a download. The constructor parses only the
 * list that accept selects into upper-case items, and passes compares the upper-case result of
 * extensionOf against them.
 */
#include "capture/file_type_filter.h"

#include "common/settings_record.h"
#include "protocols/link_file_name.h"

namespace vantrel {

namespace {

bool isAsciiLetterOrDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool endsTypeItem(QChar c) {
    return c == u'.' || c == u' ' || c == u',' || c == u'-' || c == u'/';
}

}  // namespace

FileTypeFilter::FileTypeFilter(bool accept, const QString& acceptingTypes,
                               const QString& ignoringTypes)
    : accept_(accept), types_(parseTypes(accept ? acceptingTypes : ignoringTypes)) {}

FileTypeFilter FileTypeFilter::fromSettings(const TDataRec& settings) {
    return FileTypeFilter(settings.AcceptFileTypes, settings.AcceptingTypes,
                          settings.IgnoringTypes);
}

bool FileTypeFilter::passes(const QString& address) const {
    const QString extension = extensionOf(address);
    if (extension.isEmpty()) return false;
    // A listed extension passes in accepting mode, and an unlisted one passes in ignoring mode.
    return types_.contains(extension) == accept_;
}

QString FileTypeFilter::extensionOf(const QString& address) {
    const QString name = LinkFileName(address, true);
    QString extension;
    if (!name.isEmpty()) {
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0) extension = name.sliced(dot + 1);
    } else {
        const qsizetype dot = address.lastIndexOf(u'.');
        if (dot >= 0) {
            extension = address.sliced(dot + 1);
            // In this fallback, a backslash or colon after the last dot means the dot lies in a
            // folder or drive part: "C:\dir.x\file" gives "x\file", which is cleared.
            if (extension.contains(u'\\') || extension.contains(u':')) extension.clear();
        }
    }
    return extension.toUpper();
}

QStringList FileTypeFilter::parseTypes(const QString& list) {
    QStringList types;
    const QString upper = list.toUpper();
    // Each item starts at an ASCII letter or digit and ends at '.', space, ',', '-' or '/': "ZIP,
    // .rar 7z" gives ZIP, RAR and 7Z.
    for (qsizetype i = 0; i < upper.size();) {
        while (i < upper.size() && !isAsciiLetterOrDigit(upper[i]))
            ++i;
        const qsizetype start = i;
        while (i < upper.size() && !endsTypeItem(upper[i]))
            ++i;
        if (i > start) types << upper.sliced(start, i - start);
    }
    return types;
}

}  // namespace vantrel
