/*
 * Finds language files across an ordered list of folders and builds the Languages menu from them.
 * find and menu share one rule: the first folder holding a file name wins. Stored names pass
 * through bareName first.
 */
#include "organise/language_catalogue.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "organise/language_file.h"
#include "platform/user_folders.h"

namespace vantrel::LanguageCatalogue {

// cleanPath resolves ".." but drops the trailing slash, so withSlash restores it for the folder +
// name joins.
QStringList folders(const QString& dataFolder) {
    const QString program = UserFolders::programFolder();
    return {dataFolder + QStringLiteral("languages/"), program,
            UserFolders::withSlash(QDir::cleanPath(program + QStringLiteral(
                                                                 "../share/vantrel/languages")))};
}

QString bareName(const QString& stored) {
    return QFileInfo(stored.trimmed()).fileName();
}

QString find(const QString& fileName, const QStringList& folders) {
    const QString bare = bareName(fileName);
    if (bare.isEmpty()) return {};
    for (const QString& folder : folders) {
        const QString path = folder + bare;
        if (QFileInfo(path).isFile()) return path;
    }
    return {};
}

QString forLocale(const QLocale& locale, const QStringList& folders) {
    // The full locale name is tried before the language alone. The bare file name is returned,
    // ready to be stored as the setting.
    const QString name = locale.name();  // "de_AT"
    for (const QString& candidate :
         {QStringLiteral("vt_%1.int").arg(name), QStringLiteral("vt_%1.int").arg(name.section(u'_', 0, 0))})
        if (!find(candidate, folders).isEmpty()) return candidate;
    return {};
}

QList<Choice> menu(const QStringList& folders, const QString& current) {
    struct Found {
        QString name;
        QString fileName;
    };
    QList<Found> found;
    QStringList seen;
    for (const QString& folder : folders) {
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("*.int")}, QDir::Files, QDir::Name);
        for (const QString& fileName : files) {
            // A name is marked as seen even when its file fails to read or names no language, so a
            // copy in a later folder never takes its place, as in find.
            if (seen.contains(fileName)) continue;  // an earlier folder has it
            seen << fileName;
            const auto file = LanguageFile::read(folder + fileName);
            if (!file) continue;
            const QString name =
                file->LanguageValue(QStringLiteral("Intl File 4.0"), QStringLiteral("Language"))
                    .trimmed();
            if (name.isEmpty() || name == u"&") continue;
            // The "&" marks are removed so that the sort and the accelerators below see the plain
            // name.
            found.append({QString(name).remove(QLatin1Char('&')), fileName});
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.name.localeAwareCompare(b.name) < 0;
    });

    QList<Choice> choices;
    QString usedLetters;
    for (const Found& f : found) {
        const QChar first = f.name.isEmpty() ? QChar() : f.name.at(0).toUpper();
        // Initials are compared in upper case, so "Deutsch" and "dansk" share one letter, which
        // goes to whichever sorts first.
        const bool accelerator = !first.isNull() && !usedLetters.contains(first);
        if (accelerator) usedLetters += first;
        choices.append({accelerator ? QLatin1Char('&') + f.name : f.name, f.fileName,
                        f.fileName.compare(current, Qt::CaseInsensitive) == 0});
    }
    if (choices.isEmpty())
        choices.append({QStringLiteral("&English"), kNone.toString(), true});
    return choices;
}

}  // namespace vantrel::LanguageCatalogue
