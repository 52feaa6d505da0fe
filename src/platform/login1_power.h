#pragma once

#include <QObject>

#include "platform/power_control.h"

namespace vantrel {

// Power through systemd-logind (org.freedesktop.login1 on the system bus): PowerOff, and
// Hibernate with Suspend when hibernating is refused. The calls are not interactive: a
// program that runs unattended cannot answer an authentication prompt, so where the policy
// wants one the call fails and says so. logind ends the sessions itself, so there is nothing
// to force.
class Login1Power : public QObject, public PowerControl {
    Q_OBJECT

public:
    explicit Login1Power(QObject* parent = nullptr);

    void powerOff(Done done) override;
    void hibernate(Done done) override;

private:
    void call(const QString& method, Done done);
};

}  // namespace vantrel
