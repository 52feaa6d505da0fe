#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>

class QMenu;

namespace vantrel {

class TDClass;

// The lines the Log View shows: "connection: text" with its code. The view keeps no copies
// of its own; it asks this source for each row it paints.
class LogLines : public QAbstractListModel {
    Q_OBJECT

public:
    struct Line {
        QString text;
        int code = 0;
    };

    explicit LogLines(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int, Qt::Orientation, int role) const override;

    // At most `limit` lines (LogLimit): a new line beyond them pushes out the oldest.
    void setLimit(int limit) { limit_ = std::max(1, limit); }
    void append(const QString& text, int code);
    // All lines at once (the lines kept for a newly selected download), the newest `limit`.
    void replace(QList<Line> lines);
    void clear();
    const Line& at(int row) const { return lines_.at(row); }

private:
    QList<Line> lines_;
    int limit_ = 10000;
};

// LogView: the selected download's event log, one row per line coloured by its code, with
// the pop-up menu of tracking, pausing, filters by kind and by connection, clearing,
// copying, saving and finding.
class LogView : public QListView {
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);

    void setJob(TDClass* job);
    LogLines& lines() { return lines_; }
    bool tracking() const { return track_; }

    // The menu's commands (also reached by keys while the view has the focus).
    void findFirst();
    void findNext();
    void copySelection();
    void saveToFile();
    const QString& lastSearch() const { return search_; }
    // Looks for `text` from `from` on; selects and shows the hit. False when none.
    bool findFrom(const QString& text, int from);

signals:
    void message(const QString& text);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void lineAdded();
    QMenu* buildMenu();

    LogLines lines_;
    QPointer<TDClass> job_;
    bool track_ = true;
    QString search_;
    int lastHit_ = -1;
};

}  // namespace vantrel
