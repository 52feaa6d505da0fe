#pragma once

#include <QStringList>

#include "common/settings_record.h"
#include "platform/dial_up_backend.h"

namespace vantrel::test {

// Publishes settings that dial `entry` before downloads start: `tries` attempts, 10 s apart.
inline void publishDialUpSettings(const QString& entry, int tries) {
    TDataRec settings;
    settings.DialUp = true;
    settings.DialEntryName = entry;
    settings.DialTryes = tries;
    settings.DialInterval = 10;
    PublishSettings(settings);
}

// A dial-up service the test plays by hand: dials and hang-ups are counted, and the line
// comes up, fails or drops when the test says. Only for tests that link the common and
// platform layers.
class ScriptedDialUp : public DialUpBackend {
public:
    int connectionsUp = 0;
    bool serviceThere = true;
    bool line = false;
    int dials = 0;
    int hangUps = 0;
    QStringList hungUpAll;  // the entry of each hangUpAll

    QString serviceName() const override { return QStringLiteral("NetworkManager"); }
    bool available() const override { return serviceThere; }
    int ConnectionCount(const QString&) const override { return connectionsUp; }
    void Dial(const QString&) override {
        ++dials;
        line = true;
    }
    void HangUp() override {
        ++hangUps;
        line = false;
    }
    bool holdsLine() const override { return line; }
    void hangUpAll(const QString& entry) override { hungUpAll << entry; }
    void listProfiles(std::function<void(const QList<DialProfile>&)> done) override { done({}); }

    void progressTo(const QString& text) { emit progress(text); }
    void fail(DialFailureKind kind, const QString& code = QStringLiteral("23"),
              const QString& text = QStringLiteral("The line is busy")) {
        emit failed({kind, code, text});
    }
    void bringUp() {
        connectionsUp = 1;
        emit connected();
    }
    void drop() {
        connectionsUp = 0;
        line = false;
        emit disconnected({DialFailureKind::Dropped, QStringLiteral("13"),
                           QStringLiteral("The PPP service disconnected")});
    }
};

}  // namespace vantrel::test
