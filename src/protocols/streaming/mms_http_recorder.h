#pragma once

#include <QFile>
#include <QString>
#include <memory>

#include "protocols/http_client.h"
#include "protocols/streaming/mms_http_stream.h"
#include "protocols/streaming/stream_recorder.h"

namespace vantrel {

// Records a Windows Media stream served over HTTP ("mms://" addresses) into an ASF file, on
// the connection worker: a probe for the header, then the stream played into the file. A
// connection that breaks off is resumed from the file itself: its partial last packet is
// cut, and play is asked again from the last whole packet's time. At the end, and when
// stopped, the file gets its index.
class MmsHttpRecorder : public StreamRecorder {
    Q_OBJECT

public:
    struct Options {
        QString url;  // mms:// (HTTP on the wire) or http://
        QString outputPath;
        int timeOutMs = 60000;  // silence that ends a connection
        // Connections in a row that may bring nothing before the recording fails.
        int attempts = 10;
    };

    explicit MmsHttpRecorder(Options options, QObject* parent = nullptr);
    ~MmsHttpRecorder() override;

    void start() override;
    void stop() override;

private:
    enum class Stage { kProbe, kPlay, kDone };

    void request(Stage stage, qint64 startMs);
    void restart(Stage stage, qint64 startMs);
    void resume();
    void onHeader();
    void onData(const char* data, qint64 length);
    void onDone(int code);
    void finish(Outcome outcome, const QString& error);
    void write(QByteArrayView bytes);

    Options options_;
    QString address_;  // the address asked, in its HTTP form
    THTTPClient client_;
    QFile file_;
    std::unique_ptr<MmsHttpStream> stream_;
    Stage stage_ = Stage::kProbe;
    QString clientId_;
    bool broadcast_ = false;
    bool ignoreDone_ = false;  // a connection we end ourselves to make another
    bool writeFailed_ = false;
    int attemptsLeft_ = 0;
    quint32 packetsBefore_ = 0;  // when the current connection began
};

}  // namespace vantrel
