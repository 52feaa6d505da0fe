#pragma once

#include <QTimer>
#include <QTreeView>
#include <QWidget>

#include "organise/history_grouping.h"

class QAction;
class QActionGroup;
class QLineEdit;
class QMenu;

namespace vantrel {

class DownloadHistory;
class HistoryTreeModel;
struct THistoryRecord;

// The history panel: a filter field that narrows the tree as one types, and the history tree
// (tvHistory) with its pop-up menu: advanced information, adding an entry to the download
// list again, opening the file or its folder, copying, deleting (entries or whole groups),
// finding, the three orders, detail rows and the export.
class HistoryPanel : public QWidget {
    Q_OBJECT

public:
    explicit HistoryPanel(DownloadHistory& history, QWidget* parent = nullptr);

    QTreeView* tree() const { return tree_; }
    HistoryTreeModel* model() const { return model_; }
    QLineEdit* filterField() const { return filter_; }

    // Reads the file and shows it (the panel appears); forgets the entries (it hides).
    void showHistory();
    void hideHistory();

    // The commands of the pop-up menu, on the current row.
    void showAdvancedInfo();
    void addToProjects();
    void openFile();
    void openFolder();
    // The address of an entry, or the text of a detail row, as plain text.
    void copyText();
    // Entries as download jobs (the form Paste takes back); Cut deletes them too.
    void copy();
    void cut();
    void deleteSelected();
    void find();
    void setOrder(HistoryGrouping::Order order);
    void setDetails(bool on);
    void exportToFile();

    // The advanced information of an entry, as its window shows it.
    static QString advancedInfo(const THistoryRecord& record);

signals:
    // "Add to projects list": the address again, with its comment and the old target.
    void addToProjectsRequested(const QString& url, const QString& comment, const QString& path);

private:
    void popUp(const QPoint& position);
    void updateActions();
    void expandNewest();
    void applyFilter();
    // The entries of the selected rows (all of a group's).
    std::vector<const THistoryRecord*> selectedRecords() const;
    void deleteRecords(const std::vector<const THistoryRecord*>& records, const QString& what);
    QAction* action(const QString& name, const QString& text, const QStringList& icons,
                    const QKeySequence& shortcut = {});

    DownloadHistory& history_;
    HistoryTreeModel* model_;
    QLineEdit* filter_;
    QTreeView* tree_;
    QTimer filterDelay_;
    QMenu* menu_;
    QAction* info_;
    QAction* add_;
    QAction* open_;
    QAction* openFolder_;
    QAction* copyText_;
    QAction* copy_;
    QAction* cut_;
    QAction* delete_;
    QAction* find_;
    QAction* byDate_;
    QAction* byServer_;
    QAction* byName_;
    QAction* details_;
    QAction* refresh_;
    QAction* export_;
};

}  // namespace vantrel
