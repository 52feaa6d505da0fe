#pragma once

#include <QMainWindow>

class QTableView;

namespace vantrel {

class AppController;
class JobListModel;
class TDClass;

// A plain window over the download list: one row per job, the status bar for messages.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(AppController& core, QWidget* parent = nullptr);

    void selectJob(const TDClass* job);

private:
    JobListModel* model_;
    QTableView* view_;
};

}  // namespace vantrel
