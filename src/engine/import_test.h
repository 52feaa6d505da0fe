#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace vantrel {

class THTTPClient;
class TDClass;

// Finds out how a partly downloaded file that was imported without an index can be
// continued: one request from the file's end tells whether the server sends the rest
// (a range), only the whole file, or nothing because the file is complete.
class ImportTest : public QObject {
    Q_OBJECT

public:
    enum class Result {
        kResumable,  // the server sends ranges: the rest can be fetched (makeResumable)
        kNoRanges,   // only the whole file: the download must start over
        kComplete,   // the file already has every byte
        kFailed,     // no answer; the job's error text says why
        kStopped,    // stopped before an answer
    };

    explicit ImportTest(TDClass& job, QObject* parent = nullptr);
    ~ImportTest() override;

    // Uses `worker` for the test connection (tests give a scripted one).
    void setWorker(std::unique_ptr<THTTPClient> worker);

    void start();
    void stop();

    // The local file becomes the job's work file, with an index whose sections cover the
    // rest of the file. False (with the reason in the job's error text) when the file cannot
    // be moved or the index written.
    bool makeResumable();

signals:
    void finished(vantrel::ImportTest::Result result);

private:
    void onHeader();
    void onDone(int reason);
    void finish(Result result);
    void log(int kind, int code, const QString& text);

    TDClass& job_;
    std::unique_ptr<THTTPClient> worker_;
    qint64 localSize_ = 0;
    int attempts_ = 0;
    int redirects_ = 0;
    bool done_ = false;
};

}  // namespace vantrel
