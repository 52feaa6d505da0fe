/*
 * Records a stream address into a new file, using a recorder chosen by scheme. isStream() decides
 * which addresses come here. start() creates the folder, settles a free file name and builds an
 * MMS-over-HTTP recorder for "mms" or the general recorder for every other address. It then
 * connects the recorder's progress and finished signals. The finished handler turns the recorder's
 * outcome into result_, error_ and path_ before emitting finished(), and progressText() reads the
 * media times that the progress handler last stored.
 */
#include "engine/stream_download.h"

#include <QDir>
#include <QUrl>
#include <cstring>

#include "common/message_table.h"
#include "common/safe_file_name.h"
#include "common/settings_record.h"
#include "engine/unique_free_name.h"
#include "protocols/proposed_file_name.h"
#include "protocols/streaming/av_stream_recorder.h"
#include "protocols/streaming/mms_http_recorder.h"

namespace vantrel {

bool StreamDownload::isStream(const QString& url) {
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("rtsp") || scheme == QLatin1String("mmst") ||
        scheme == QLatin1String("mms"))
        return true;
    // Plain HTTP(S) counts as a stream only for an HLS or DASH playlist path; the comparison
    // ignores case because both the scheme and the path are lowered.
    const QString path = parsed.path().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           (path.endsWith(QLatin1String(".m3u8")) || path.endsWith(QLatin1String(".mpd")));
}

StreamDownload::StreamDownload(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {}

StreamDownload::~StreamDownload() = default;

bool StreamDownload::start() {
    // On failure nothing is built, so stop() later does nothing and finished() never comes.
    if (!QDir().mkpath(options_.folder)) {
        error_ = Msg(52) + QLatin1Char(' ') + options_.folder;
        return false;
    }
    const auto settings = CurrentSettings();
    QString name = options_.name.isEmpty() ? proposedFileName(options_.url) : options_.name;
    // A given name goes through safeFileName too; the settings' default name is the fallback it
    // receives.
    name = safeFileName(name, settings->DefFileName);
    // A playlist's name is not the recording's.
    for (const char* playlist : {".m3u8", ".mpd"})
        if (name.endsWith(QLatin1String(playlist), Qt::CaseInsensitive))
            name.chop(static_cast<int>(std::strlen(playlist)));
    const bool windowsMedia = QUrl(options_.url).scheme().toLower() == QLatin1String("mms");
    // Windows Media over HTTP is saved as ASF, as it comes.
    if (windowsMedia && !AvStreamRecorder::hasMediaExtension(name)) name += QStringLiteral(".asf");
    // A recording never replaces an earlier one.
    const QString folder = QDir(options_.folder).absolutePath() + QLatin1Char('/');
    // An empty work extension makes only the name itself count as taken, so "talk.mp4" becomes
    // "talk(1).mp4" when the first exists.
    name = UniqueFreeName(folder, name, QString());

    // HTTPTimeOut is in seconds with a floor of one: 0 or a negative setting gives 1000 ms, and 20
    // gives 20000 ms.
    const int silenceMs = std::max(1, settings->HTTPTimeOut) * 1000;
    if (windowsMedia) {
        MmsHttpRecorder::Options recording;
        recording.url = options_.url;
        recording.outputPath = folder + name;
        recording.timeOutMs = silenceMs;
        recording.attempts = settings->Attempts;
        recorder_ = std::make_unique<MmsHttpRecorder>(recording);
    } else {
        AvStreamRecorder::Options recording;
        recording.url = options_.url;
        recording.outputPath = folder + name;
        recording.silenceTimeoutMs = silenceMs;
        recording.caFile = AvStreamRecorder::systemCaFile();
        recorder_ = std::make_unique<AvStreamRecorder>(recording);
    }
    // Only stores the latest media position and length; progressText() formats them on demand.
    connect(recorder_.get(), &StreamRecorder::progress, this, [this](qint64 media, qint64 length) {
        mediaMs_ = media;
        durationMs_ = length;
    });
    connect(recorder_.get(), &StreamRecorder::finished, this,
            [this](StreamRecorder::Outcome outcome, const QString& error, const QString& path) {
                path_ = path;
                switch (outcome) {
                    case StreamRecorder::Outcome::kEnded:
                        result_ = Result::kComplete;
                        break;
                    case StreamRecorder::Outcome::kSilent:
                        // A silence after enough media is the stream's end.
                        result_ = mediaMs_ > 30000 ? Result::kComplete : Result::kFailed;
                        error_ = QStringLiteral("Stream timeout happened.");
                        break;
                    case StreamRecorder::Outcome::kStopped:
                        result_ = Result::kStopped;
                        break;
                    // Any other outcome fails and carries the recorder's own error text.
                    default:
                        result_ = Result::kFailed;
                        error_ = error;
                }
                emit finished();
            });
    recorder_->start();
    return true;
}

void StreamDownload::stop() {
    // Before a successful start() there is no recorder, so this does nothing.
    if (recorder_) recorder_->stop();
}

QString StreamDownload::progressText() const {
    // Integer division truncates: 1999 ms shows as 1 second.
    const QString seconds = QString::number(mediaMs_ / 1000);
    if (durationMs_ > 0)
        return QStringLiteral("%1 seconds of %2 of %3.")
            .arg(seconds, QString::number(durationMs_ / 1000), options_.url);
    return QStringLiteral("%1 seconds of %2.").arg(seconds, options_.url);
}

}  // namespace vantrel
