#pragma once

#include <QByteArray>
#include <QObject>
#include <memory>
#include <optional>

#include "archive/archive_listing.h"
#include "archive/archive_range_fetch.h"
#include "archive/zip_end_record.h"

namespace vantrel {

class TDClass;

// Lists an archive that is still on the server, fetching only its directory: for a ZIP the
// end records and the central directory, for a RAR the block headers with the packed data
// skipped. Of an archive of unknown type it reads the first bytes and decides, searching on
// (up to kDetectLimit) for an archive that begins later in the file.
//
// Everything arrives through one connection, a range at a time; listed() or failed() ends
// the preview.
class TArcBrowse : public QObject {
    Q_OBJECT

public:
    enum class Kind { kUnknown, kZip, kRar };
    // How far the detector reads for an archive signature.
    static constexpr qint64 kDetectLimit = 614400;
    static constexpr QByteArrayView kZipSignature{"PK\x03\x04", 4};

    TArcBrowse(TDClass& job, Kind kind, ArchiveRangeFetch::WorkerFactory factory = {},
               QObject* parent = nullptr);
    ~TArcBrowse() override;

    // The remote file's size when the job knows it already; it saves a request.
    void setRemoteSize(qint64 size) { fetch_.setRemoteSize(size); }
    void Start();
    void Stop();

    const ArchiveListing& listing() const { return listing_; }
    // Requests made so far.
    int requests() const { return fetch_.requests(); }

signals:
    void listed();
    // The preview cannot go on. `notFound` for a 404; `partial` when a RAR walk had found
    // files before it failed (listing() then holds them).
    void failed(const QString& text, bool notFound, bool partial);
    // A status text for the job's row ("%s files found").
    void statusText(const QString& text);
    void log(const QString& text, int kind);

private:
    enum class Waiting {
        kNothing,
        kDetectHead,
        kDetectSearch,
        kZipSize,
        kZipEnd,
        kZipLongEnd,
        kZip64Locator,
        kZip64Record,
        kZipDirectory,
        kRarHead,
        kRarBlock,
    };

    void onArrived(const QByteArray& bytes, qint64 position);
    void onSearchBlock(const char* data, qint64 length, qint64 position);
    void onFetchFailed(const QString& text, bool notFound);

    // --- Detector ---
    void decide(const QByteArray& head, qint64 position);
    void searchOn(qint64 from);
    void archiveFoundAt(qint64 position);

    // --- ZIP ---
    void startZip();
    void askEnd();
    void takeEnd(const QByteArray& tail, bool longTail);
    void askZip64();
    void takeZip64Locator(const QByteArray& bytes, qint64 position);
    void takeZip64Record(const QByteArray& bytes, qint64 position);
    void askDirectory();
    void takeDirectory(const QByteArray& bytes);

    // --- RAR ---
    void startRar(const QByteArray& head, qint64 position);
    void walkRar(const QByteArray& bytes, qint64 position);

    void ask(Waiting what, ByteRange range);
    // Takes the range from the bytes the end's search fetched when they hold it, else asks.
    void askOrTake(Waiting what, ByteRange range);
    void finish();
    void fail(const QString& text, bool notFound = false);
    qint64 size() const { return fetch_.remoteSize(); }

    TDClass& job_;
    Kind kind_;
    ArchiveRangeFetch fetch_;
    Waiting waiting_ = Waiting::kNothing;
    ArchiveListing listing_;
    // The detector's bytes from the start of the file, kept while it searches.
    QByteArray head_;
    ZipEndRecord end_;
    QByteArray tail_;
    qint64 tailPosition_ = 0;
    std::optional<RarWalk> walk_;
    qsizetype blocksReported_ = 0;
};

}  // namespace vantrel
