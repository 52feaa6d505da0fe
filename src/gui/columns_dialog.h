#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>

class QHeaderView;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

namespace vantrel {

// "Columns": which columns a list shows, in which order and how wide. It works on the header
// of any list (the download list, the site manager); opened again for another list, it
// switches to that one. OK gives every column its place, width and visibility; Cancel leaves
// the list as it was.
class TdlgColumns : public QDialog {
    Q_OBJECT

public:
    // A hidden column is offered with this width.
    static constexpr int kHiddenWidth = 100;

    TdlgColumns(QHeaderView* header, QList<int> designedWidths, QWidget* parent = nullptr);

    // Shows the columns of another list; `designedWidths` by logical column.
    void setHeader(QHeaderView* header, QList<int> designedWidths);
    // Gives the list what the dialog shows.
    void apply();

    QListWidget* list() const { return list_; }

private:
    void fill(bool designed);
    void moveSelected(int by);
    void setChecked(bool on);
    void updateControls();
    QListWidgetItem* current() const;

    QPointer<QHeaderView> header_;
    QList<int> designedWidths_;
    QListWidget* list_;
    QPushButton* show_;
    QPushButton* hide_;
    QPushButton* up_;
    QPushButton* down_;
    QSpinBox* width_;
    bool updating_ = false;
};

}  // namespace vantrel
