#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>
#include <optional>
#include <vector>

#include "engine/file_checksum.h"
#include "engine/single_download.h"

namespace vantrel {

// One run of vantrel-get: its downloads, started in order and at most `parallel` at a time,
// the progress line on the terminal, a summary line for each, and the exit code.
class GetRun : public QObject {
    Q_OBJECT

public:
    // Exit codes, as --help lists them.
    static constexpr int kDone = 0;
    static constexpr int kFailed = 1;
    static constexpr int kUsage = 2;
    static constexpr int kChecksumMismatch = 3;

    struct Output {
        bool quiet = false;     // nothing but the finished files' paths
        bool terminal = false;  // stderr is a terminal: the progress line is redrawn in place
    };

    GetRun(QList<SingleDownload::Options> downloads, int parallel,
           std::optional<ExpectedChecksum> checksum, Output output, QObject* parent = nullptr);
    ~GetRun() override;

    void start();
    // Stops every download as a user would; finished() follows once their state is saved.
    void stop(int signalNumber);
    int exitCode() const;

signals:
    void finished();

private:
    struct Item;

    void startNext();
    void onFinished(Item& item);
    void verify(Item& item);
    void done(Item& item, int code, const QString& line);
    void showProgress();
    void clearProgress();
    void say(const QString& line);

    std::vector<std::unique_ptr<Item>> items_;
    size_t next_ = 0;
    int parallel_;
    int running_ = 0;
    int ended_ = 0;
    std::optional<ExpectedChecksum> checksum_;
    Output output_;
    QTimer progress_;
    QElapsedTimer sinceProgressLine_;
    bool progressShown_ = false;
    int stopSignal_ = 0;
    bool failed_ = false;
    bool mismatch_ = false;
};

}  // namespace vantrel
