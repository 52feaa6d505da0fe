#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

namespace vantrel {

// Where the language files are and what the Languages menu offers.
namespace LanguageCatalogue {

// The setting CurrentLanguage names this when no file is in force.
inline constexpr QStringView kNone = u"none";

// The folders searched for language files, the first match winning: "languages/" in the data
// folder (the user's own), the program's folder, and the installed share folder beside it.
QStringList folders(const QString& dataFolder);

// A stored language name as a bare file name: a path in it (older settings, a hand-edited
// file) cannot lead outside the language folders.
QString bareName(const QString& stored);

// The path of `fileName` in the first folder that has it; empty when none has.
QString find(const QString& fileName, const QStringList& folders);

// The file for the desktop's language ("vt_de_AT.int", else "vt_de.int"); empty when there is
// none.
QString forLocale(const QLocale& locale, const QStringList& folders);

struct Choice {
    QString text;      // the menu text, with its accelerator
    QString fileName;  // kNone for the built-in English
    bool checked = false;
};

// Every language file of the folders whose header names a language (not "&"), sorted, each
// with an accelerator: "&" before the name unless an earlier entry has its first letter.
// Without any file, the single entry "&English".
QList<Choice> menu(const QStringList& folders, const QString& current);

}  // namespace LanguageCatalogue

}  // namespace vantrel
