#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace vantrel {

class StoredValues;
class TCategory;
class TDClass;

// Every category and filter of the program, in tree order: the five built-in nodes (All
// Projects, Downloading, Completed, Incomplete, Scheduled), then those of Category.dat in
// file order; and apart from the list the two nodes the tree adds, Other and the Trash Can.
// It owns them all. It also holds the current node of the tree, whose membership decides
// which downloads the list shows.
//
// Used from the event-loop thread only.
class CategoryList {
public:
    // Larger files are not read: no list of categories comes near this.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // `values` keeps CurrentCatID, the highest ID handed out; it must outlive the list.
    explicit CategoryList(StoredValues& values);
    ~CategoryList();
    CategoryList(const CategoryList&) = delete;
    CategoryList& operator=(const CategoryList&) = delete;

    // Empties the list, adds the built-in nodes with the default folder of the settings and
    // reads the file at `path`. A first start (no file, no CurrentCatID) writes the
    // preinstalled categories to it. CurrentCatID becomes at least the highest ID read.
    // False (with the reason) when the file exists but cannot be read, or the first start's
    // file cannot be written; the built-in nodes are there either way.
    bool Load(const QString& path, QString* error = nullptr);
    // Replaces the file with the categories above 9, atomically. False (with the reason) when
    // it cannot be written; the old file then stays as it was.
    bool Save(QString* error = nullptr) const;
    // The text Save writes, and the objects of such a text (other types are passed over).
    QByteArray encode() const;
    static std::vector<std::unique_ptr<TCategory>> decode(const QByteArray& text);

    int count() const { return static_cast<int>(items_.size()); }
    TCategory* at(int index) const { return items_.at(index).get(); }
    // The first node with that ID, Other and the Trash Can included; nullptr when none.
    TCategory* FindByID(int id) const;
    TCategory& Other() const { return *other_; }
    TCategory& TrashCan() const { return *trashCan_; }

    // Appends a node made by the user and returns it.
    TCategory* append(std::unique_ptr<TCategory> category);
    // Removes and frees the node with that ID; false when there is none (or it is built in).
    // Jobs keep the number.
    bool remove(int id);
    // CurrentCatID + 1, written back: the first user-made node gets 21.
    int NextID();

    // The folder of item 0: the default download folder.
    QString DefaultFolder() const;
    // Keeps the default folder of item 0 in step with the setting DefFolder.
    void SetDefaultFolder(const QString& folder);
    // The category's own folder when it has one, else the default folder.
    QString FolderOf(const TCategory& category) const;
    // The same by ID: the default folder when no such category is left.
    QString FolderOfID(int id) const;
    // The category a new download named `fileName` is filed into: the first category that
    // takes its extension, else the category of the template job (DefCategory), else All
    // Projects.
    const TCategory& CategoryForFileName(const QString& fileName) const;

    // Names of the built-in and preinstalled nodes from the message table in force.
    void Retranslate();

    // --- The current node -------------------------------------------------------------
    int CurrentID() const { return currentID_; }
    // Item 0 unless a node with the ID exists.
    TCategory& Current() const;
    // Selects the node with `id` (All Projects when there is none) and refreshes the filter
    // substrings.
    void SetCurrentID(int id);
    // The current filter's substrings, from its text.
    void RefreshFilterSubstrings();
    const QStringList& FilterSubstrings() const { return substrings_; }
    // Whether the download list shows `job` under the current node.
    bool ShowsJob(const TDClass& job) const;

private:
    void addBuiltIns();
    void addPreinstalled();
    void raiseHandedOut(int id);

    StoredValues& values_;
    QString path_;
    std::vector<std::unique_ptr<TCategory>> items_;
    std::unique_ptr<TCategory> other_;
    std::unique_ptr<TCategory> trashCan_;
    int currentID_ = 0;
    QStringList substrings_;
};

}  // namespace vantrel
