#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "engine/completion_runner.h"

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

signals:
    void finished();

private:
    void onStopped();

    std::unique_ptr<TDClass> job_;
    CompletionRunner completion_;
    Result result_ = Result::kRunning;
    QString error_;
};

}  // namespace vantrel
