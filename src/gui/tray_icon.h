#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>
#include <array>
#include <functional>

class QMenu;
class QSystemTrayIcon;

namespace vantrel {

// The program's icon in the desktop's tray (StatusNotifierItem or the older XEmbed tray),
// with its menu (pmTray), its hint and four frames that turn while downloads run. Whether a
// tray exists is looked at once a second: where there is none, nothing may hide the main
// window into it.
class TrayIcon : public QObject {
    Q_OBJECT

public:
    explicit TrayIcon(QMenu* menu, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Tests replace the desktop's answer.
    void setAvailability(std::function<bool()> available);
    bool available() const { return available_; }

    void setRunning(bool running);
    void setHint(const QString& hint);
    // A balloon where the desktop has no notification service.
    void showBalloon(const QString& title, const QString& text);
    QSystemTrayIcon* icon() const { return tray_; }

signals:
    void clicked();
    void availabilityChanged(bool available);

private:
    void check();
    void nextFrame();

    QSystemTrayIcon* tray_;
    std::function<bool()> isAvailable_;
    bool available_ = false;
    std::array<QIcon, 4> frames_;
    QIcon idle_;
    int frame_ = 0;
    QTimer checkTimer_;
    QTimer animation_;
};

}  // namespace vantrel
