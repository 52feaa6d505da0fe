#pragma once

#include <QHash>
#include <QObject>
#include <functional>

namespace vantrel {

// Tells the desktop about finished and failed downloads: a notification with "Open" and "Show
// in folder" through org.freedesktop.Notifications, or, where no notification service runs,
// the tray's balloon. Also shows the progress of all running downloads on the program's task
// bar entry (com.canonical.Unity.LauncherEntry), where the desktop reads it.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    // `balloon` shows a title and a text without a notification service.
    explicit DesktopNotifier(std::function<void(const QString&, const QString&)> balloon,
                             QObject* parent = nullptr);

    // A download ended: `path` is its finished file (empty when it failed).
    void finished(const QString& name, const QString& path);
    void failed(const QString& name, const QString& reason);
    // Progress of everything running, 0 to 1; negative hides it.
    void setProgress(double share, int running);

signals:
    // The user chose an action of a notification.
    void openRequested(const QString& path);
    void showInFolderRequested(const QString& path);

private slots:
    void actionInvoked(uint id, const QString& action);

private:
    bool notify(const QString& title, const QString& body, const QString& path);

    std::function<void(const QString&, const QString&)> balloon_;
    QHash<uint, QString> paths_;
    double lastShare_ = -2;
};

}  // namespace vantrel
