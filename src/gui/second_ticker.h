#pragma once

#include <QObject>
#include <QTimer>

namespace vantrel {

// A signal once a second while started. The program's ticks come from a timer; tests tick by
// hand, so that a count-down is tested without waiting for it.
class SecondTicker : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void start() { timer_.start(1000); }
    virtual void stop() { timer_.stop(); }

signals:
    void second();

protected:
    // Connected on first use, so that a ticker made for tests never fires by itself.
    QTimer timer_{this};

private:
    QMetaObject::Connection connection_ =
        connect(&timer_, &QTimer::timeout, this, &SecondTicker::second);
};

// Ticks only when told to.
class ManualTicker : public SecondTicker {
    Q_OBJECT

public:
    using SecondTicker::SecondTicker;

    void start() override { running_ = true; }
    void stop() override { running_ = false; }
    bool running() const { return running_; }
    void tick() {
        if (running_) emit second();
    }

private:
    bool running_ = false;
};

}  // namespace vantrel
