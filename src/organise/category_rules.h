#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

class TCategory;
class TDClass;

// The text rules of categories and filters, apart from any list.
namespace CategoryRules {

// The extension that files a download: trailing characters other than letters, digits and
// "-", "/", "\", "_" are cut off ("file.zip?" is "file.zip"), then the text after the last
// ".", blank, ",", "-" or "/" is taken, upper-cased; a name without any of them is its own
// extension ("setup" is "SETUP"). Empty when the name ends with a separator.
QString extensionOf(const QString& fileName);

// The items of an extension or substring list: split at commas, each trimmed, empty items
// left out.
QStringList itemsOf(const QString& list);

// Whether `list` holds `extension` as a whole item (case-sensitive: both are upper case).
// An empty extension is held by no list.
bool holdsExtension(const QString& list, const QString& extension);

// The list as the category dialog stores it: upper case, trimmed, items trimmed and joined by
// ", ", without leading empty items.
QString normalised(const QString& list);

// Whether `job` shows under the node `node` (of the given ID) whose filter substrings are
// `substrings`. "Other" and every other node but the Trash Can leave deleted jobs out.
bool isMember(int nodeID, const TCategory* node, const QStringList& substrings,
              const TDClass& job);

}  // namespace CategoryRules

}  // namespace vantrel
