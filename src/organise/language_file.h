#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "common/message_table.h"

namespace vantrel {

// A language file (".int"): an INI-like text that gives new captions, hints and item texts to
// the named components of the program's windows, and a new message table.
//
//   [Intl File 4.0]
//   Language=Deutsch            the name in the Languages menu ("&" marks the accelerator)
//   Charset=1                   global keys before the first section
//   [dlgCategory]               a window, by its object name
//   Caption=...                 the window's own caption
//   lblName.Caption=...         a component's text; .Hint its tool tip; .n item n
//   [Strings]
//   Project URL                 message 0, 1, 2, ... in order
//
// Lines that are empty after trimming or start with "#" or ";" count for nothing. A message
// keeps its blanks; a message line that is exactly "" stands for an empty message.
class LanguageFile {
public:
    // Larger files are not read.
    static constexpr qint64 kMaxBytes = 4 * 1024 * 1024;
    static constexpr QStringView kHeader = u"[Intl File 4.0]";
    static constexpr QStringView kStrings = u"Strings";
    // The line that stands for an empty message.
    static constexpr QStringView kEmptyMessage = u"\"\"";

    // One line of a window section: "component.property=value", or "property=value" for the
    // window itself (component empty).
    struct Entry {
        QString component;
        QString property;  // "Caption", "Hint", "Description", "Filter", "Categories<n>" or "<n>"
        QString value;
    };

    // The text of a file: UTF-8, else the code page of its Charset. An empty file has nothing.
    static LanguageFile parse(const QByteArray& bytes);
    // nullptr (with the reason) when the file is missing, too large or unreadable.
    static std::shared_ptr<const LanguageFile> read(const QString& path, QString* error = nullptr);

    const QString& text() const { return text_; }
    // The Language line right after the header; empty when there is none.
    const QString& languageName() const { return languageName_; }
    int charset() const { return charset_; }
    const QString& font() const { return font_; }
    int fontSize() const { return fontSize_; }

    // `base` with the messages of the [Strings] section in their places.
    MessageTable messages(MessageTable base) const;
    // The messages as they stand in the file, in order.
    const QStringList& messageLines() const { return messages_; }
    // The names of the window sections, in file order.
    QStringList windowSections() const;
    // The entries of the window section `window` (its name compared without regard to case).
    QList<Entry> entries(const QString& window) const;

    // The value of `key` in `section` (the lines up to the next section; an empty section name
    // reads from the start of the file), or `fallback`.
    QString LanguageValue(const QString& section, const QString& key,
                          const QString& fallback = {}) const;

private:
    struct Section {
        QString name;
        QList<Entry> entries;
    };

    void parseText();

    QString text_;
    QString languageName_;
    int charset_ = 1;
    QString font_;
    int fontSize_ = 0;
    QStringList messages_;
    QList<Section> sections_;
};

// The language in force: LoadLanguage reads a file, publishes its messages over the built-in
// table and keeps it for the windows that translate themselves. A missing or unreadable file
// leaves the previous language.
bool LoadLanguage(const QString& path, QString* error = nullptr);
// The file in force; nullptr while the built-in texts are in force.
std::shared_ptr<const LanguageFile> CurrentLanguage();
// Back to the built-in texts.
void UnloadLanguage();
// LanguageValue of the language in force, or `fallback`.
QString LanguageValue(const QString& section, const QString& key, const QString& fallback = {});

}  // namespace vantrel
