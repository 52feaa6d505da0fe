#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace vantrel {

// The program's windows by name, each with a way to make one: "/INTL" makes them all to
// write the English source language file, and tests make them all to check their languages.
class WindowRegistry {
public:
    using Factory = std::function<QWidget*()>;

    void add(const QString& name, Factory make);
    const QList<std::pair<QString, Factory>>& windows() const { return windows_; }

private:
    QList<std::pair<QString, Factory>> windows_;
};

// The English source language file: every window of `registry` with the captions, hints and
// items of its named components (those a language file can set, with a letter in them,
// neither tagged as run-time text nor on the exclusion list), then the message table. A
// window with nothing to translate gets no section. Reserved (empty) messages are written as
// "" so the numbering stays. `desktopFont` is written as Font, so loading the file changes
// nothing.
QByteArray SourceLanguageText(const WindowRegistry& registry, const QString& desktopFont);

// Writes SourceLanguageText to `path` (through a temporary file); false with the reason.
bool WriteSourceLanguage(const QString& path, const WindowRegistry& registry, QString* error);

}  // namespace vantrel
