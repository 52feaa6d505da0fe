#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "organise/history_file.h"
#include "organise/history_record.h"

namespace vantrel {

class SerialWorker;
class StoredValues;
class TDClass;

// The history of downloads: history.dat in the data folder and, while the history panel
// shows it, every entry in memory.
//
// All file work runs on one serial worker, in the order it was asked for, so an entry added
// while the file is being rewritten is appended after the rewrite and never lost. Updates
// (completions) and deletes are gathered and written by one rewrite: deletes one second after
// the last one, completions a few seconds after the first, and everything when the history
// goes (at exit) or flush() is called.
//
// Lives in the event-loop thread; its signals come from there.
class DownloadHistory : public QObject {
    Q_OBJECT

public:
    // How long changes wait to be written together.
    static constexpr int kDeleteDelayMs = 1000;
    static constexpr int kUpdateDelayMs = 5000;

    // `dataFolder` ends with "/". `values` keeps LastRestrictTime; it must outlive this.
    DownloadHistory(const QString& dataFolder, StoredValues& values, QObject* parent = nullptr);
    // Writes every change still waiting.
    ~DownloadHistory() override;

    QString path() const { return path_; }

    // --- Changes ---------------------------------------------------------------------------
    // An entry for a job just added: its address, comment (none when it is the address),
    // folder, name and number, dated now. Nothing when HistoryPeriod is 0.
    void Add(const TDClass& job);
    void AddRecord(THistoryRecord record);
    // The job has completed: its name, size, average speed and whether it could resume.
    void Complete(const TDClass& job);
    // Removes the entries with these IDs.
    void Delete(const QList<int>& ids);
    // Cuts the file to HistoryPeriod unless that was done today already (LastRestrictTime):
    // at start-up and when a new day begins.
    void CutIfDue(const QDateTime& now);
    // Cuts the file to `periodDays` now (the user shortened the period).
    void CutTo(qint64 periodDays, QDate today);
    // Returns once every change asked for so far is in the file.
    void flush();
    // Looks at the date: on a new day the file is cut to the period and dayChanged() follows.
    // The download manager's minute step calls it when the date changes.
    void DayTick(const QDateTime& now);

    // --- The entries in memory ---------------------------------------------------------
    // Reads the file on the worker; loaded() follows. Changes made meanwhile are applied to
    // what was read.
    void Load();
    // Frees the entries in memory.
    void Unload();
    bool isLoaded() const { return loaded_; }
    bool isLoading() const { return loading_; }
    // In file order (oldest added first). The pointers stay valid until the entry is removed.
    const std::vector<std::unique_ptr<THistoryRecord>>& records() const { return records_; }
    // The entries whose address, else comment, else folder and name contain `text` (without
    // regard to case).
    std::vector<const THistoryRecord*> Search(const QString& text) const;

    // --- The question before a download is added ----------------------------------------
    // The entries of the file whose address begins with `address` (letters compared without
    // regard to case). Waits for the changes already handed to the worker, then reads the
    // file in the calling thread.
    QList<THistoryRecord> FindForAddress(const QString& address);

signals:
    void loaded();
    // An entry was appended to records().
    void recordAdded(const vantrel::THistoryRecord* record);
    void recordChanged(const vantrel::THistoryRecord* record);
    // These entries are about to be freed.
    void recordsRemoving(const QList<const vantrel::THistoryRecord*>& records);
    // A file operation failed; the text is for the user.
    void problem(const QString& text);
    // The date has changed since the last check (the tree's "Today" moves).
    void dayChanged();

private:
    using Change = std::function<void()>;

    // Applies a change to the entries in memory, now or, while they are being read, once
    // they are there.
    void inMemory(Change change);
    void addInMemory(const THistoryRecord& record);
    void updateInMemory(const THistoryRecord& update);
    void removeInMemory(const std::function<bool(const THistoryRecord&)>& removed);
    void queueRewrite(const HistoryFile::Changes& changes, int delayMs, bool restartTimer);
    void postRewrite();
    void post(std::function<void()> task);
    void reportFromWorker(const QString& text);

    QString path_;
    StoredValues& values_;
    std::vector<std::unique_ptr<THistoryRecord>> records_;
    bool loaded_ = false;
    bool loading_ = false;
    std::vector<Change> journal_;
    HistoryFile::Changes pending_;
    QTimer rewriteTimer_;
    QDate today_;
    // Last: goes first, so its remaining tasks run while the rest is still there.
    std::unique_ptr<SerialWorker> worker_;
};

}  // namespace vantrel
