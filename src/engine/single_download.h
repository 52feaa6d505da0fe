#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

#include "engine/completion_runner.h"
#include "engine/import_test.h"

namespace vantrel {

class TDClass;

// Runs one download job to its end without a window: starts it (resuming from its work
// file when there is one), finishes the file when it is complete, and says how it ended.
class SingleDownload : public QObject {
    Q_OBJECT

public:
    struct Options {
        QString url;
        QString folder;
        QString name;  // empty: the name the address and the server propose
        int threads = 5;
        // A login for the server; empty: the one the address carries, if any.
        QString userName;
        QString password;
        QString referer;           // empty: the folder of the address
        QStringList extraHeaders;  // "Name: value" lines added to every request
        // A file of the target's name without a work file is the beginning of this download:
        // it is continued from its size, or found complete (the import test).
        bool continueExisting = false;
        qint64 speedLimit = 0;  // bytes a second; 0: none
    };

    enum class Result { kRunning, kComplete, kFailed, kStopped };

    explicit SingleDownload(const Options& options, QObject* parent = nullptr);
    ~SingleDownload() override;

    // False (with error()) when the address cannot be downloaded.
    bool start();
    // Stops the job as a user would; finished() follows once its state is saved.
    void stop();

    TDClass& job() { return *job_; }
    Result result() const { return result_; }
    const QString& error() const { return error_; }
    // The finished file.
    QString finishedPath() const;
    // The bytes this run received (nothing for a file found complete).
    qint64 receivedBytes() const { return received_; }

signals:
    void finished();

private:
    void continueExisting();
    void continued(ImportTest::Result result, qint64 have);
    void onStopped();
    void end(Result result, const QString& error = {});

    std::unique_ptr<TDClass> job_;
    std::unique_ptr<ImportTest> importTest_;
    CompletionRunner completion_;
    Result result_ = Result::kRunning;
    QString error_;
    bool continueExisting_ = false;
    qint64 received_ = 0;
    qint64 bytesAtStart_ = -1;  // BytesRead when the job started working
};

}  // namespace vantrel
