/*
 * Keeps a most-recent-first list of drop-down entries and turns it into one stored text and back.
 * The constructor and promote both end in trim, which drops empty entries and cuts the list to
 * kMaxEntries.
 */
#include "shell/entry_history.h"

namespace vantrel {

namespace {

constexpr QChar kStoredSeparator = u';';
constexpr QChar kEscapedSeparator = QChar(0x01);

}  // namespace

EntryHistory::EntryHistory(QStringList entries) : entries_(std::move(entries)) {
    trim();
}

EntryHistory EntryHistory::fromStored(const QString& stored) {
    QStringList entries;
    // Empty pieces are skipped, so an empty stored text gives an empty history and the trailing
    // separator adds nothing. For example, "a", 0x01, "b;c;" gives the entries "a;b" and "c".
    for (QString entry : stored.split(kStoredSeparator, Qt::SkipEmptyParts)) {
        entry.replace(kEscapedSeparator, kStoredSeparator);
        entries << entry;
    }
    return EntryHistory(std::move(entries));
}

QString EntryHistory::toStored() const {
    QString stored;
    for (QString entry : entries_) {
        entry.replace(kStoredSeparator, kEscapedSeparator);
        stored += entry + kStoredSeparator;
    }
    return stored;
}

void EntryHistory::promote(const QString& text, qsizetype chosenIndex) {
    if (text.isEmpty()) return;
    // A matching picked index removes only that copy, leaving other equal entries in place.
    // Otherwise every equal entry goes. Index 0 takes the second path, with the same outcome.
    if (chosenIndex > 0 && chosenIndex < entries_.size() && entries_[chosenIndex] == text)
        entries_.removeAt(chosenIndex);
    else
        entries_.removeAll(text);
    entries_.prepend(text);
    trim();
}

qsizetype EntryHistory::removeAt(qsizetype index) {
    // An out-of-range index removes nothing and is handed back, or -1 if the history is empty.
    // Removing index 4 of five entries leaves four and returns 3.
    if (index < 0 || index >= entries_.size()) return entries_.isEmpty() ? -1 : index;
    entries_.removeAt(index);
    if (entries_.isEmpty()) return -1;
    return qMin(index, entries_.size() - 1);
}

void EntryHistory::cutToFolders() {
    QStringList folders;
    for (const QString& entry : entries_) {
        // Without a slash lastIndexOf gives -1, so left(0) is empty and the entry is dropped.
        // "d/x/f" becomes "d/x/", keeping the slash.
        const QString folder = entry.left(entry.lastIndexOf(u'/') + 1);
        if (!folder.isEmpty() && !folders.contains(folder)) folders << folder;
    }
    entries_ = std::move(folders);
}

void EntryHistory::trim() {
    entries_.removeAll(QString());
    if (entries_.size() > kMaxEntries) entries_.resize(kMaxEntries);
}

}  // namespace vantrel
