#pragma once

#include <QDialog>
#include <QList>
#include <array>
#include <memory>

#include "shell/options_values.h"
#include "shell/proxy_detection.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace vantrel {

// "Vantrel Options": the program-wide settings, page by page, filled from the settings it is
// given. "Apply" (and OK after a change) checks the pages, applies them to the settings in
// force and hands the new record to settingsApplied(), whose receiver publishes and saves it.
// Cancel writes nothing.
class TdlgOptions : public QDialog {
    Q_OBJECT

public:
    explicit TdlgOptions(std::shared_ptr<const TDataRec> settings, QWidget* parent = nullptr);
    ~TdlgOptions() override;

    // The autostart entry "Load at start-up" stands for (tests point it elsewhere).
    void setAutostartFile(const QString& path);

    OptionsPage currentPage() const;
    void showPage(OptionsPage page);
    QString pageTitle(OptionsPage page) const;
    QString helpTopic() const;

    // The system's connection profiles for "Select connection:" (asked for with
    // dialProfilesWanted() when the page first shows); `found` false: NetworkManager is missing.
    void setDialProfiles(const QStringList& names, bool found);

    // Checks and applies the pages; false when a value is missing (the page is shown).
    bool apply();
    // The sounds window closed, by OK or Cancel: Apply becomes possible.
    void soundsClosed();
    void done(int result) override;

signals:
    // The pages' values applied to the settings in force (`previous`): the receiver
    // publishes and saves them.
    void settingsApplied(const TDataRec& settings, const TDataRec& previous);
    void helpRequested(const QString& topic);
    void dialProfilesWanted();
    // "Set up sounds": the receiver opens the sounds window over this dialog and calls
    // soundsClosed() when it closes.
    void soundsSetupWanted();

private:
    struct PageInfo {
        OptionsPage page;
        QString title;
        QString help;
        QWidget* widget;
    };

    QWidget* buildConnectionPage();
    QWidget* buildSpeedPage();
    QWidget* buildDialUpPage();
    QWidget* buildShutdownPage();
    QWidget* buildStartupPage();
    QWidget* buildCompletionPage();
    QWidget* buildProxyPage(ProxyPage kind);
    QWidget* buildIntegrationPage();
    QWidget* buildBrowsersPage();
    QWidget* buildClipboardPage();
    QWidget* buildFileTypesPage();
    QWidget* buildAdvancedPage();
    QWidget* buildConfirmationsPage();
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& name, OptionsPage page,
                             int titleMessage, const QString& help, QWidget* widget);
    QTreeWidgetItem* addGroup(const QString& name);

    void fill(const OptionsValues& values);
    OptionsValues collect() const;
    void changed();
    void updateEnabling();
    void speedModeChosen(int mode);
    void fileTypesChosen(bool accept);
    void treeSelectionChanged();
    void focusFailure(const OptionsFailure& failure);
    void browseProgram(QLineEdit* target, int titleMessage);
    void setAntivirusScan();
    void restoreDefaultTypes();
    void autoDetectProxies();
    void showProxyDetection(const ProxyDetection& detection);
    void resetConfirmations();

    QString autostartFile_;
    bool autostartAtOpening_ = false;
    bool filling_ = false;
    bool confirmationsReset_ = false;
    // The speed page shows one mode at a time; the others wait here.
    std::array<int, 4> limitKb_{};
    std::array<bool, 4> limitOn_{};
    int shownSpeedMode_ = 3;
    // The file-type box shows one list; the other waits here.
    QString otherTypes_;

    QTreeWidget* tree_;
    QLabel* title_;
    QStackedWidget* stack_;
    QList<PageInfo> pages_;
    QPushButton* apply_;

    // Connection.
    QSpinBox* minThread_;
    QSpinBox* httpTimeOut_;
    QSpinBox* ftpTimeOut_;
    QSpinBox* pause_;
    QCheckBox* limitRetries_;
    QSpinBox* retries_;
    QRadioButton* identifyAs_;
    QRadioButton* useIdentification_;
    QComboBox* agents_;
    QLineEdit* agent_;
    // Speed.
    QButtonGroup* speedModes_;
    QCheckBox* limitSpeed_;
    QSpinBox* speed_;
    // Dial up.
    QCheckBox* dialUp_;
    QComboBox* dialEntry_;
    QLineEdit* dialLogin_;
    QLineEdit* dialPassword_;
    QSpinBox* dialTries_;
    QSpinBox* dialInterval_;
    QCheckBox* externalDialer_;
    QLineEdit* externalDial_;
    QLineEdit* externalHangUp_;
    QList<QWidget*> dialFields_, externalFields_;
    QLabel* dialMissing_;
    bool dialProfilesAsked_ = false;
    // Disconnect and exit.
    QCheckBox* exitWhenDone_;
    QCheckBox* exitAtEnabled_;
    QTimeEdit* exitAt_;
    QCheckBox* shutdownOnExit_;
    QCheckBox* hangUp_;
    QCheckBox* hangUpAtEnabled_;
    QTimeEdit* hangUpAt_;
    QCheckBox* hibernate_;
    // Startup.
    QSpinBox* maxActive_;
    QComboBox* queueChoice_;
    QCheckBox* pauseBeforeNext_;
    QTimeEdit* pauseTime_;
    QCheckBox* startAdded_;
    QCheckBox* autoContinue_;
    QCheckBox* doNotRestart_;
    QButtonGroup* overwrite_;
    // Completion.
    QCheckBox* fileTime_;
    QCheckBox* clear_;
    QCheckBox* descriptions_;
    QLineEdit* descriptionName_;
    QCheckBox* openComplete_;
    QLineEdit* openCommand_;
    QPushButton* openBrowse_;
    // Proxies, by ProxyPage.
    struct ProxyControls {
        QButtonGroup* type;
        QLineEdit* address;
        QLineEdit* port;
        QLineEdit* user;
        QLineEdit* password;
        QList<QWidget*> fields;
    };
    std::array<ProxyControls, 3> proxies_;
    QCheckBox* ntlm_;
    QCheckBox* passiveFtp_;
    // Integration, browsers, clipboard, file types.
    QCheckBox* autoAdd_;
    QRadioButton* addToList_;
    QRadioButton* saveAs_;
    QCheckBox* addToQueue_;
    QCheckBox* browserCatch_;
    QCheckBox* contextMenu_;
    QCheckBox* openCancelled_;
    QCheckBox* ctrlAltOnly_;
    QCheckBox* fileInfo_;
    QCheckBox* cookies_;
    QCheckBox* clipboard_;
    QRadioButton* acceptTypes_;
    QRadioButton* ignoreTypes_;
    QPlainTextEdit* types_;
    // Advanced.
    QButtonGroup* doubleClick_;
    QCheckBox* sounds_;
    QCheckBox* toTray_;
    QCheckBox* splash_;
    QCheckBox* autostart_;
    QCheckBox* xMinimises_;
    QSpinBox* logLimit_;
    QComboBox* history_;
    // Confirmations.
    QCheckBox* autoConfirm_;
    QSpinBox* confirmSeconds_;
    std::array<QCheckBox*, 9> confirm_{};
};

}  // namespace vantrel
