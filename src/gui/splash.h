#pragma once

#include <QObject>
#include <QPixmap>
#include <memory>

class QSplashScreen;
class QWindow;

namespace vantrel {

class SecondTicker;

// The start-up picture: the program's icon, name and version on a plain card, drawn at the
// screen's pixel ratio.
QPixmap splashPixmap(qreal devicePixelRatio);

// The splash window of a start with ViewSplashScreen: shown while the download list loads,
// it stays on top until two ticks after start-up, goes at a click, and makes way at once for
// any dialog, so that a question asked at start-up is never hidden behind it.
class StartupSplash : public QObject {
    Q_OBJECT

public:
    explicit StartupSplash(SecondTicker& ticker, QObject* parent = nullptr);
    ~StartupSplash() override;

    // Shows the splash when the settings ask for it.
    void showIfWanted();
    // Start-up is over: the count-down begins.
    void startUpDone();
    void close();
    bool shown() const;

private:
    void focusMoved(QWindow* window);
    void tick();

    SecondTicker& ticker_;
    std::unique_ptr<QSplashScreen> screen_;
    int secondsLeft_ = 0;
};

}  // namespace vantrel
