/*
 * Holds the text rules shared by the category list and the editing code: finding a file name's
 * extension, splitting and normalising comma lists, and deciding whether a download shows under a
 * tree node. Both extensionOf and normalised produce upper case, and holdsExtension compares the
 * two exactly.
 */
#include "organise/category_rules.h"

#include "engine/download_job.h"
#include "organise/category.h"
#include "organise/category_ids.h"

namespace vantrel::CategoryRules {

namespace {

bool keptAtEnd(QChar c) {
    if (c.unicode() < 32) return false;
    return c.isLetterOrNumber() || c == u'-' || c == u'/' || c == u'\\' || c == u'_';
}

bool separatesExtension(QChar c) {
    return c == u'.' || c == u' ' || c == u',' || c == u'-' || c == u'/';
}

}  // namespace

QString extensionOf(const QString& fileName) {
    qsizetype end = fileName.size();
    while (end > 0 && !keptAtEnd(fileName.at(end - 1)))
        --end;
    qsizetype start = end;
    // For example, "my-file.tar.gz" stops at the last dot and gives "GZ", and "report-v2" stops at
    // the dash and gives "V2".
    while (start > 0 && !separatesExtension(fileName.at(start - 1)))
        --start;
    return fileName.sliced(start, end - start).toUpper();
}

QStringList itemsOf(const QString& list) {
    QStringList items;
    for (const QString& piece : list.split(QLatin1Char(','))) {
        const QString item = piece.trimmed();
        if (!item.isEmpty()) items << item;
    }
    return items;
}

bool holdsExtension(const QString& list, const QString& extension) {
    if (extension.isEmpty()) return false;
    for (const QStringView piece : QStringView(list).split(u','))
        if (piece.trimmed() == extension) return true;
    return false;
}

QString normalised(const QString& list) {
    QStringList pieces;
    for (const QString& piece : list.toUpper().trimmed().split(QLatin1Char(',')))
        pieces << piece.trimmed();
    // Only leading empty items are dropped: " , zip, " becomes "ZIP, ", and a list of nothing but
    // empty items stays one empty item, which joins to an empty string.
    while (pieces.size() > 1 && pieces.first().isEmpty())
        pieces.removeFirst();
    return pieces.join(QStringLiteral(", "));
}

bool isMember(int nodeID, const TCategory* node, const QStringList& substrings,
              const TDClass& job) {
    // The Trash Can is tested before the deleted check because it shows exactly the deleted jobs.
    if (nodeID == CategoryIDs::kTrashCan) return job.Deleted;
    if (job.Deleted) return false;
    switch (nodeID) {
        case CategoryIDs::kAllProjects:
            return true;
        case CategoryIDs::kDownloading:
            return job.HTTPWrk > 0;
        case CategoryIDs::kCompleted:
            return job.Completed;
        case CategoryIDs::kScheduled:
            return job.Schedule();
        case CategoryIDs::kIncomplete:
            return !job.Completed;
        case CategoryIDs::kOther:
            return job.Category == CategoryIDs::kAllProjects;
        default:
            break;
    }
    // A user filter without substrings falls through to the plain category-number match below.
    if (node && node->isFilter() && !substrings.isEmpty()) {
        // Fields are joined by character 1, so a substring without that character cannot match
        // across two fields; the text is upper-cased to meet the upper-case lists.
        const QChar separator(1);
        const QString text =
            (job.FName + separator + job.URL() + separator + job.Comment + separator + job.FFolder)
                .toUpper();
        for (const QString& substring : substrings)
            if (text.contains(substring)) return true;
        return false;
    }
    return job.Category == nodeID;
}

}  // namespace vantrel::CategoryRules
