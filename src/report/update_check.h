#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace vantrel {

class THTTPClient;

// One question to the update server: a GET of the configured address over verified HTTPS
// through one connection worker, and the answer's verdict. The answer is a few lines; more
// than 64 KiB of it, whatever length the server announces, ends the check as failed.
class TCheckUpdate : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kAnswerLimit = 64 * 1024;
    // The buffer's first size when the server names no length.
    static constexpr qint64 kUnknownLengthCapacity = 10000;
    using WorkerFactory = std::function<std::unique_ptr<THTTPClient>()>;

    enum class Outcome { Newer, Current, Failed };
    struct Result {
        Outcome outcome = Outcome::Failed;
        QString version;
        QString url;
        QString why;  // for the log and the command line: what was found, or why it failed
    };

    // `factory` makes the worker (tests give a scripted one); none: a plain THTTPClient.
    explicit TCheckUpdate(int currentBuild, WorkerFactory factory = {}, QObject* parent = nullptr);
    ~TCheckUpdate() override;

    // Asks `address`, which must be an https:// address: anything else is refused and
    // logged, and nothing is sent. finished() follows in every case, from the event loop;
    // its receiver may deleteLater() the check.
    void Start(const QString& address);
    // Ends the transfer; finished() follows (as failed).
    void Cancel();

    // Whether `address` may be asked (and whether a page may be opened): https:// and a host.
    static bool isHttps(const QString& address);

signals:
    // A line of the worker's progress (not its protocol text).
    void status(const QString& text);
    void finished(const vantrel::TCheckUpdate::Result& result);

private:
    void onHeader();
    void onData(const char* data, qint64 length);
    void onDone();
    void finishLater(Result result);

    int currentBuild_;
    WorkerFactory factory_;
    std::unique_ptr<THTTPClient> worker_;
    QByteArray answer_;
    bool tooLong_ = false;
    QString lastStatus_;
};

}  // namespace vantrel

Q_DECLARE_METATYPE(vantrel::TCheckUpdate::Result)
