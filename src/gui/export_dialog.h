#pragma once

#include <QDialog>

#include "organise/history_export.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QListWidget;
class QPushButton;

namespace vantrel {

class DownloadHistory;

// "Export Download History": the history to an HTML table or semicolon-separated text, with
// the columns in the user's order, optionally a range of dates and only completed downloads.
// The choices are kept in the settings (Exp...).
class TdlgExport : public QDialog {
    Q_OBJECT

public:
    explicit TdlgExport(DownloadHistory& history, QWidget* parent = nullptr);

    // The choices as the window shows them.
    HistoryExport::Options options() const;
    // Writes the file; false (after telling the user why) when it could not be written.
    bool exportTo(const QString& path);

private:
    void chooseFile();
    void moveSelected(QListWidget* from, QListWidget* to);
    void updateButtons();

    DownloadHistory& history_;
    QComboBox* format_;
    QCheckBox* period_;
    QDateEdit* since_;
    QDateEdit* to_;
    QCheckBox* completed_;
    QListWidget* available_;
    QListWidget* chosen_;
    QPushButton* add_;
    QPushButton* remove_;
};

}  // namespace vantrel
