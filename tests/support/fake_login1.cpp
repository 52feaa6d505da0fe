// A stand-in for systemd-logind on a private bus: it takes the name org.freedesktop.login1 on
// the bus of DBUS_SYSTEM_BUS_ADDRESS and records each power request instead of acting on it.
//
//   fake_login1 RECORD [WATCHED]
//
// Each call appends a line to RECORD: the method, and the size of the file WATCHED at that
// moment (-1 when it does not exist), so a test can tell what had been written before the
// machine would have gone down. "ready" is printed once the name is taken.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

class Manager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    Manager(QString record, QString watched)
        : record_(std::move(record)), watched_(std::move(watched)) {}

public slots:
    void PowerOff(bool interactive) { note("PowerOff", interactive); }
    void Hibernate(bool interactive) { note("Hibernate", interactive); }
    void Suspend(bool interactive) { note("Suspend", interactive); }

private:
    void note(const char* method, bool interactive) {
        const QFileInfo watched(watched_);
        QFile file(record_);
        if (!file.open(QIODevice::Append)) return;
        file.write(QByteArray(method) + ' ' + (interactive ? "interactive" : "quiet") + ' ' +
                   QByteArray::number(watched.exists() ? watched.size() : -1) + '\n');
    }

    QString record_;
    QString watched_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fputs("usage: fake_login1 RECORD [WATCHED]\n", stderr);
        return 2;
    }
    Manager manager(arguments.at(1), arguments.value(2));
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.registerObject("/org/freedesktop/login1", &manager, QDBusConnection::ExportAllSlots) ||
        !bus.registerService("org.freedesktop.login1")) {
        std::fprintf(stderr, "fake_login1: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_login1.moc"
