// The native-messaging host of the browser extension: the browser starts it, writes framed
// requests to its standard input and reads framed answers from its standard output. Each
// request that carries links becomes a hand-off to the running instance, which is started
// when there is none.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>

#include "capture/browser_request.h"
#include "common/secret_store.h"
#include "platform/instance_client.h"
#include "platform/instance_protocol.h"
#include "platform/system_io.h"
#include "platform/user_folders.h"
#include "shell/settings_store.h"

namespace {

using namespace vantrel;

// The host reads settings only: it never needs a password.
class NoSecrets : public SecretStore {
public:
    std::optional<QString> read(const QString&) override { return std::nullopt; }
    bool write(const QString&, const QString&) override { return false; }
    bool remove(const QString&) override { return false; }
    QString description() const override { return QStringLiteral("none"); }
};

BrowserRequest::CatchSettings readCatchSettings() {
    NoSecrets secrets;
    SettingsStore store(UserFolders::settingsFile(), UserFolders::machineSettingsFiles(), secrets);
    store.open();
    const TDataRec r = store.ReadPlainSettings();
    BrowserRequest::CatchSettings settings;
    settings.showMenu = r.IECntxMenuCatch;
    settings.catchDownloads = r.IEUrlCatch;
    settings.monitorClicks = r.IntegrationTemporaryOff;
    settings.openCancelled = r.OpenCancelledLinks;
    settings.filter = FileTypeFilter::fromSettings(r);
    settings.neverCatchSites =
        r.NeverCatchSites.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
    settings.minimumSize = r.MinCatchSize;
    return settings;
}

bool readExactly(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

void writeFrame(const QJsonObject& message) {
    const QByteArray frame = BrowserRequest::encodeFrame(message);
    writeAll(STDOUT_FILENO, frame.constData(), frame.size());
}

// Starts the program beside this host in a session of its own, with nothing of the browser's
// pipes: the browser waits for the host's standard output to close.
void startProgram() {
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/vantrel");
    const QByteArray path = QFile::encodeName(program);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::fork() != 0) ::_exit(0);
        ::setsid();
        const int null = ::open("/dev/null", O_RDWR);
        for (int fd = 0; fd < 3; ++fd)
            ::dup2(null, fd);
        ::close_range(3, ~0U, 0);
        char* const argv[] = {const_cast<char*>("vantrel"), nullptr};
        ::execv(path.constData(), argv);
        ::_exit(127);
    }
    if (child > 0) ::waitpid(child, nullptr, 0);
}

// Hands `text` over, starting the program when no instance answers.
std::optional<int> handOver(const QString& folder, int kind, const QString& text) {
    if (auto answer = InstanceClient::send(folder, kind, text, 5000)) return answer;
    startProgram();
    const QDeadlineTimer deadline(30000);
    while (!deadline.hasExpired()) {
        QThread::msleep(200);
        if (auto answer = InstanceClient::send(folder, kind, text, 5000)) return answer;
    }
    return std::nullopt;
}

QJsonObject failure(const QString& reason) {
    return {{QStringLiteral("ok"), false}, {QStringLiteral("error"), reason}};
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!BrowserRequest::isOurCaller(arguments)) {
        std::fprintf(stderr, "vantrel-browser-host: not started by the browser extension\n");
        return 1;
    }
    QString error;
    const QString folder = UserFolders::privateRuntimeFolder(&error);

    char header[BrowserRequest::kHeaderBytes];
    while (readExactly(STDIN_FILENO, header, sizeof header)) {
        const quint32 length = BrowserRequest::frameLength(QByteArrayView(header, sizeof header));
        if (length == 0) {
            // Nothing after a bad length can be read as a frame again.
            writeFrame(failure(QStringLiteral("empty or oversized message")));
            return 1;
        }
        QByteArray json(qsizetype(length), Qt::Uninitialized);
        if (!readExactly(STDIN_FILENO, json.data(), length)) {
            writeFrame(failure(QStringLiteral("cut message")));
            return 1;
        }
        const BrowserRequest::Decision decision = BrowserRequest::decide(json, readCatchSettings());
        if (decision.kind != BrowserRequest::Decision::Kind::kHandOff) {
            writeFrame(decision.reply);
            continue;
        }
        if (folder.isEmpty()) {
            writeFrame(failure(error));
            continue;
        }
        if (!decision.checkClipboardFirst.isEmpty()) {
            // A download the clipboard monitor took already is not handed over twice.
            const auto taken = InstanceClient::send(
                folder, InstanceProtocol::kProcess,
                QStringLiteral("CheckClipboard=") + decision.checkClipboardFirst, 5000);
            if (taken == 1) {
                writeFrame(decision.reply);
                continue;
            }
        }
        if (!handOver(folder, decision.handOffKind, decision.payload)) {
            writeFrame(failure(QStringLiteral("Vantrel does not answer")));
            continue;
        }
        writeFrame(decision.reply);
    }
    return 0;
}
