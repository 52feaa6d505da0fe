#pragma once

#include <QMainWindow>

class QTableView;

namespace vantrel {

class AppController;
class JobListModel;
class SettingsStore;
class TDClass;

// A plain window over the download list: one row per job, the status bar for messages.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(AppController& core, QWidget* parent = nullptr);

    // What the window records in the settings as it is created: its caption, the one-time
    // reset of the list's columns and the rows of the two tool bars. Runs before the core's
    // start-up save, so the saved file has them from the first moment.
    static void recordInSettings(SettingsStore& store);

    void selectJob(const TDClass* job);

private:
    JobListModel* model_;
    QTableView* view_;
};

}  // namespace vantrel
