#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// A text kept in one value of a line-oriented file: every LF becomes the byte 1 and every CR
// the byte 2.
QString escapeLineBreaks(QString text);
// The text escapeLineBreaks made the value from.
QString unescapeLineBreaks(QString value);

// A list of lines kept in one value of a line-oriented file (the job list, the index): the
// lines joined by CR LF, then every LF turned into the byte 1 and every CR into the byte 2.
QString encodeLineList(const QStringList& lines);

// Reads what encodeLineList wrote and, from older files, "[1]" for CR LF and the byte 15
// followed by "!" for LF or by "\"" for CR. The older forms are looked for only when the value
// holds neither byte 1 nor byte 2, so that an address containing "[1]" written by this
// version stays whole. Lines end at CR LF, a lone LF or a lone CR; a break at the very end
// adds no empty line.
QStringList decodeLineList(QStringView value);

}  // namespace vantrel
