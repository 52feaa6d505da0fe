#pragma once

#include <QDialog>
#include <QList>
#include <memory>

#include "shell/entry_history.h"
#include "shell/properties_applier.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;

namespace vantrel {

class TDClass;
struct TDataRec;

// "Vantrel Project Properties": edits a private copy of a download (or of the template for
// new downloads). The caller copies a job in with job().Assign, opens the dialog with open()
// and, on finished(kOk or kStart), copies the result back. Nothing here touches a listed job.
class TdlgProp : public QDialog {
    Q_OBJECT

public:
    enum Mode { kProperties = 0, kDefaults = 1, kNew = 2 };
    enum Result { kOk = 1, kCancel = 2, kStart = 4 };

    // A category the download can be filed into (kind 1), as the list shows it.
    struct CategoryItem {
        int id = 0;
        QString name;
        QString folder;
    };

    // The three drop-down histories, as stored (see EntryHistory).
    struct Histories {
        EntryHistory path, user, referer;
    };

    TdlgProp(std::shared_ptr<const TDataRec> settings, Histories histories,
             QWidget* parent = nullptr);
    ~TdlgProp() override;

    TDClass& job() { return *job_; }
    // Hands the private job over (for a new download or a deferred apply).
    std::unique_ptr<TDClass> takeJob();

    void setMode(Mode mode);
    Mode mode() const { return mode_; }
    void setCategories(const QList<CategoryItem>& categories);

    // What the user changed, for ApplyProperties; valid after kOk or kStart.
    const PropertyChanges& changes() const { return changes_; }
    // The histories as they are to be saved; only changed ones differ from the settings'.
    const Histories& histories() const { return histories_; }
    bool setAsDefault() const;

    void done(int result) override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildGeneralPage();
    void buildPasswordsPage();
    void buildSchedulerPage();
    void buildLogPage();
    void fillFromJob();
    void addressChanged(const QString& text);
    void pathEdited(const QString& text);
    void chooseFolder();
    void intervalChanged();
    void monthChanged();
    void refuse(int message, const QString& detail, QWidget* focus, int page);
    void storeIntoJob();
    void storeHistories();

    std::unique_ptr<TDClass> job_;
    std::shared_ptr<const TDataRec> settings_;
    Mode mode_ = kProperties;
    bool filled_ = false;
    QString folder_, fileName_, previousAddress_;
    QString initialPath_, initialAddress_, initialComment_, initialReferer_;
    int initialRefererKind_ = 1, initialPriority_ = 2;
    bool pathTyped_ = false, userTyped_ = false, refererTyped_ = false;
    PropertyChanges changes_;
    Histories histories_;

    QTabWidget* tabs_;
    QLineEdit* address_;
    QLineEdit* comment_;
    QComboBox* category_;
    QLabel* pathLabel_;
    QComboBox* path_;
    QPushButton* folderButton_;
    QSpinBox* threads_;
    QLabel* priorityLabel_;
    QComboBox* priority_;
    QCheckBox* doNotLoad_;
    QCheckBox* preview_;
    QComboBox* user_;
    QLineEdit* password_;
    QGroupBox* refererBox_;
    QComboBox* referer_;
    QGroupBox* scheduleBox_;
    QComboBox* interval_;
    QLabel* timeLabel_;
    QTimeEdit* time_;
    QComboBox* weekday_;
    QSpinBox* day_;
    QComboBox* month_;
    QGroupBox* logBox_;
    QList<QCheckBox*> logKinds_;
    QCheckBox* setAsDefault_;
    QPushButton* start_;
    QPushButton* ok_;
    QWidget* schedulerPage_;
    QWidget* logPage_;
};

}  // namespace vantrel
