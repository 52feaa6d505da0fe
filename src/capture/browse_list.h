#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vantrel {

// The rules of the browse window's list that need no window: the short size form, how a
// column's texts compare, and selection by mask.
namespace BrowseList {

// Below 1000 bytes the number and two blanks; below 1000 KiB the KiB with one decimal and
// " K"; else the MiB with two decimals, thousands separated, and " M".
QString shortSize(qint64 bytes);

// A size or number column's text as a number: blanks out, a trailing "%" dropped, a trailing
// "K" or "M" multiplying by 1024 or 1048576; thousands separators are tried last; 0 when it
// reads as no number.
double numberOf(QString text);

// Compares two texts of a column: as numbers, or as text without regard to case.
int compareTexts(const QString& a, const QString& b, bool numeric);

// Whether `name` is selected by the mask text the user typed: parts split at "," and ";";
// a part with "*", "?" or "." is a file-name pattern ("*" any run, "?" one character,
// brackets a set), any other part selects names that contain it. Without regard to case.
bool matchesMask(const QString& name, const QString& mask);

}  // namespace BrowseList

}  // namespace vantrel
