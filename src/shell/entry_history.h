#pragma once

#include <QString>
#include <QStringList>

namespace vantrel {

// A drop-down history of the properties dialog (save folders, user names, referers): most
// recent first, at most kMaxEntries. Stored as one settings text in which every entry is
// followed by ";" and a ";" inside an entry is written as the byte 0x01.
class EntryHistory {
public:
    static constexpr qsizetype kMaxEntries = 15;

    EntryHistory() = default;
    explicit EntryHistory(QStringList entries);

    static EntryHistory fromStored(const QString& stored);
    QString toStored() const;

    const QStringList& entries() const { return entries_; }

    // The text the user confirmed goes first. `chosenIndex` is the drop-down entry the user
    // picked, or -1 when the text was typed: a picked entry is moved, a typed text takes the
    // place of an equal entry. Empty text leaves the history alone.
    void promote(const QString& text, qsizetype chosenIndex = -1);

    // Delete in the open drop-down: the entry goes; returns the index to select next (the
    // same position, or the last entry; -1 when the history is empty).
    qsizetype removeAt(qsizetype index);

    // The save-folder history keeps folders only: each "folder/name" is cut to its folder.
    void cutToFolders();

private:
    void trim();

    QStringList entries_;
};

}  // namespace vantrel
