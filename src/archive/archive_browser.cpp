/*
 * Lists a remote archive through a state machine over one range fetcher. Each request records in
 * waiting_ what it expects, and every path ends in finish(), which emits listed(), or in fail(),
 * which emits failed(). Start either goes straight to the ZIP path or fetches the head for the
 * detector. The detector picks RAR or ZIP, or streams on looking for a signature. The ZIP path
 * reads the end record, then the ZIP64 locator and record when needed, then the central directory,
 * and it cuts ranges from the tail it already holds when it can. The RAR path feeds every answer
 * to a RarWalk until the walk reports done or invalid.
 */
#include "archive/archive_browser.h"

#include "common/message_table.h"
#include "engine/download_job.h"

namespace vantrel {

namespace {

// These failure texts go to both the log and failed(). The ZIP text also ends a detector search
// that found no signature.
QString notZipText() {
    return QStringLiteral("Not a ZIP archives, invalid or encrypted file. Preview impossible.");
}
QString notRarText() {
    return QStringLiteral("Not a RAR archives, invalid or encrypted file. Preview impossible.");
}
QString noResumeText() {
    return QStringLiteral("Reget is not supported. Preview is not possible.");
}

// The detector's first request: enough for both signatures and, for a RAR, its main header
// and the first file header with a long name, which saves the walk a request.
constexpr qint64 kHeadBytes = RarWalk::kHeaderProbe;
// A head shorter than this is handed to the RAR path as it is, not searched.
constexpr qint64 kHeadNeeded = 63;

}  // namespace

// Each fetcher signal is connected once, here. The handlers check waiting_ themselves, so answers
// that come after Stop() or fail() are dropped.
TArcBrowse::TArcBrowse(TDClass& job, Kind kind, ArchiveRangeFetch::WorkerFactory factory,
                       QObject* parent)
    : QObject(parent), job_(job), kind_(kind), fetch_(job, std::move(factory)) {
    connect(&fetch_, &ArchiveRangeFetch::arrived, this, &TArcBrowse::onArrived);
    connect(&fetch_, &ArchiveRangeFetch::received, this, &TArcBrowse::onSearchBlock);
    connect(&fetch_, &ArchiveRangeFetch::failed, this, &TArcBrowse::onFetchFailed);
    connect(&fetch_, &ArchiveRangeFetch::log, this, &TArcBrowse::log);
}

TArcBrowse::~TArcBrowse() = default;

void TArcBrowse::Start() {
    emit log(QStringLiteral("Testing for preview..."), 0);
    // A known RAR also starts with the head request, so the walk gets its first bytes without an
    // extra request.
    switch (kind_) {
        case Kind::kUnknown:
        case Kind::kRar:
            ask(Waiting::kDetectHead, {0, kHeadBytes});
            break;
        case Kind::kZip:
            startZip();
            break;
    }
}

void TArcBrowse::Stop() {
    // Clearing the state first makes any answer already queued fall into the kNothing case.
    waiting_ = Waiting::kNothing;
    fetch_.stop();
}

void TArcBrowse::ask(Waiting what, ByteRange range) {
    waiting_ = what;
    // Only the detector's search streams. Its blocks arrive through received() as they land, so a
    // found signature can stop the transfer early. Every other state waits for the whole range
    // through arrived().
    if (what == Waiting::kDetectSearch)
        fetch_.stream(range);
    else
        fetch_.fetch(range);
}

void TArcBrowse::onArrived(const QByteArray& bytes, qint64 position) {
    // The state is cleared before dispatch. A handler that asks again sets its own state, and a
    // second answer to the same request finds kNothing.
    const Waiting what = std::exchange(waiting_, Waiting::kNothing);
    switch (what) {
        case Waiting::kNothing:
        case Waiting::kZipSize:
            return;
        case Waiting::kDetectHead:
            // A RAR known from the start skips the signature checks in decide().
            if (kind_ == Kind::kRar) return startRar(bytes, position);
            return decide(bytes, position);
        case Waiting::kDetectSearch:
            // The whole searched range came without a signature.
            return fail(notZipText());
        case Waiting::kZipEnd:
            return takeEnd(bytes, false);
        case Waiting::kZipLongEnd:
            return takeEnd(bytes, true);
        case Waiting::kZip64Locator:
            return takeZip64Locator(bytes, position);
        case Waiting::kZip64Record:
            return takeZip64Record(bytes, position);
        case Waiting::kZipDirectory:
            return takeDirectory(bytes);
        case Waiting::kRarHead:
        case Waiting::kRarBlock:
            return walkRar(bytes, position);
    }
}

void TArcBrowse::onFetchFailed(const QString& text, bool notFound) {
    // After Stop(), finish() or fail(), a fetch failure is not reported again.
    if (waiting_ == Waiting::kNothing) return;
    fail(text, notFound);
}

// --- Detector ----------------------------------------------------------------------------

void TArcBrowse::decide(const QByteArray& head, qint64 position) {
    // A short head and a head starting with the RAR marker both go to the RAR walk, from this
    // position.
    if (head.size() < kHeadNeeded || head.startsWith(RarWalk::kMarker))
        return startRar(head, position);
    if (head.startsWith(kZipSignature)) {
        listing_.archiveStart = position;
        return startZip();
    }
    // head_ always holds the file's bytes from position 0, so an index into it is also a file
    // position.
    head_ = head;
    emit statusText(Msg(8));
    searchOn(head.size());
}

void TArcBrowse::searchOn(qint64 from) {
    // The RAR marker is tried first, so when both signatures occur the RAR is taken even if the
    // ZIP signature comes earlier.
    for (QByteArrayView signature : {RarWalk::kMarker, kZipSignature}) {
        const qsizetype at = QByteArrayView(head_).indexOf(signature);
        if (at >= 0) return archiveFoundAt(at);
    }
    // A negative size means unknown, and the search then runs to kDetectLimit. With a size of
    // 200,000 the range asked is {from, 200000 - from}.
    const qint64 limit = size() >= 0 ? std::min(size(), kDetectLimit) : kDetectLimit;
    if (from >= limit) return fail(notZipText());
    ask(Waiting::kDetectSearch, {from, limit - from});
}

void TArcBrowse::onSearchBlock(const char* data, qint64 length, qint64 position) {
    // Blocks are taken only in order: a block counts only if it starts where head_ ends, which
    // keeps head_ contiguous from 0.
    if (waiting_ != Waiting::kDetectSearch || position != head_.size()) return;
    // The block is searched with the bytes before it: a signature may be split between two.
    const qsizetype from = std::max<qsizetype>(0, head_.size() - (RarWalk::kMarker.size() - 1));
    head_.append(data, length);
    for (QByteArrayView signature : {RarWalk::kMarker, kZipSignature}) {
        const qsizetype at = QByteArrayView(head_).indexOf(signature, from);
        if (at >= 0) {
            // The stream is stopped before parsing so that no further block is appended to head_.
            fetch_.stop();
            return archiveFoundAt(at);
        }
    }
}

void TArcBrowse::archiveFoundAt(qint64 position) {
    listing_.archiveStart = position;
    // The stub is kept as prefix; finish() keeps it only if its length matches archiveStart.
    listing_.prefix = head_.first(position);
    const QByteArray rest = head_.sliced(position);
    emit log(QStringLiteral("Archive found at %1.").arg(position), 3);
    // A ZIP is read from the end of the file, so the bytes after the signature are not reused; a
    // RAR walk continues from them.
    if (rest.startsWith(kZipSignature)) return startZip();
    startRar(rest, position);
}

// --- ZIP ---------------------------------------------------------------------------------

void TArcBrowse::startZip() {
    listing_.kind = ArchiveListing::Kind::kZip;
    if (size() >= 0) return askEnd();
    // The size is learned from an answer for a range that only a real file can have.
    waiting_ = Waiting::kZipSize;
    connect(
        &fetch_, &ArchiveRangeFetch::sized, this,
        [this] {
            // The one-shot connection still checks the state, since Stop() or fail() may end the
            // preview before the size arrives.
            if (waiting_ != Waiting::kZipSize) return;
            askEnd();
        },
        Qt::SingleShotConnection);
    fetch_.learnSize(10);
}

void TArcBrowse::askEnd() {
    // A file shorter than the end record cannot hold a ZIP end record.
    if (size() < ZipEndRecord::kSize) return fail(notZipText());
    ask(Waiting::kZipEnd, {size() - ZipEndRecord::kSize, ZipEndRecord::kSize});
}

void TArcBrowse::takeEnd(const QByteArray& tail, bool longTail) {
    const auto end = ZipEndRecord::find(tail, size());
    if (!end) {
        const qint64 most = std::min(size(), ZipEndRecord::kMaxSearch);
        // A miss is final after the long request, or when the first request already covered the
        // whole span. For a 10,000-byte file, the long request is {0, 10000}.
        if (longTail || tail.size() >= most) return fail(notZipText());
        // A comment follows the record: the record is somewhere in the last 65557 bytes.
        return ask(Waiting::kZipLongEnd, {size() - most, most});
    }
    end_ = *end;
    listing_.comment = end_.comment;
    // The tail and its file position stay so that askOrTake() can cut later ranges out of it.
    tail_ = tail;
    tailPosition_ = size() - tail.size();
    if (end_.needsZip64()) return askZip64();
    askDirectory();
}

void TArcBrowse::askZip64() {
    // The locator sits right before the end record, the ZIP64 end record usually right before
    // the locator: one request takes both.
    const qint64 locator = end_.locatorPosition();
    // A negative position means there is no room for a locator before the end record.
    if (locator < 0) return fail(notZipText());
    // The start is clamped at 0, for ZIP64 archives near the start of the file.
    const qint64 from = std::max<qint64>(0, locator - ZipEndRecord::kZip64RecordSize);
    askOrTake(Waiting::kZip64Locator, {from, locator + ZipEndRecord::kLocatorSize - from});
}

void TArcBrowse::askOrTake(Waiting what, ByteRange range) {
    // The end's search may have fetched these bytes already (a small archive, a long comment).
    if (range.position >= tailPosition_ && range.end() <= tailPosition_ + tail_.size()) {
        // onArrived() dispatches on waiting_, so the state must be set before the call;
        // onArrived() then clears it as usual.
        waiting_ = what;
        return onArrived(tail_.sliced(range.position - tailPosition_, range.length),
                         range.position);
    }
    ask(what, range);
}

void TArcBrowse::takeZip64Locator(const QByteArray& bytes, qint64 position) {
    const qint64 locatorAt = end_.locatorPosition() - position;
    // An answer that does not cover the locator is taken as a server that does not serve ranges.
    if (locatorAt < 0 || locatorAt + ZipEndRecord::kLocatorSize > bytes.size())
        return fail(noResumeText());
    const auto record = ZipEndRecord::readLocator(QByteArrayView(bytes).sliced(locatorAt));
    // The ZIP64 record must lie before its locator.
    if (!record || *record >= end_.locatorPosition()) return fail(notZipText());
    // A record lying wholly in the bytes before the locator is parsed from them, with no extra
    // request.
    if (*record >= position && *record - position + ZipEndRecord::kZip64RecordSize <= locatorAt)
        return takeZip64Record(bytes.sliced(*record - position), *record);
    askOrTake(Waiting::kZip64Record, {*record, ZipEndRecord::kZip64RecordSize});
}

void TArcBrowse::takeZip64Record(const QByteArray& bytes, qint64 position) {
    QString error;
    if (!end_.readZip64Record(bytes, position, &error)) {
        emit log(error, 3);
        return fail(notZipText());
    }
    askDirectory();
}

void TArcBrowse::askDirectory() {
    QString error;
    const auto place = ZipDirectoryPlace::of(end_, &error);
    if (!place) {
        emit log(error, 3);
        return fail(notZipText());
    }
    emit log(QStringLiteral("Request archives listing..."), 0);
    // An empty directory needs no request.
    if (place->size == 0) return takeDirectory({});
    askOrTake(Waiting::kZipDirectory, {place->start, place->size});
}

void TArcBrowse::takeDirectory(const QByteArray& bytes) {
    QString error;
    const auto place = ZipDirectoryPlace::of(end_, &error);
    // The place is worked out again from end_; an answer shorter than the directory means the
    // range was not served.
    if (!place || bytes.size() < place->size) return fail(noResumeText());
    auto directory = ZipDirectory::parse(bytes, *place, &error);
    if (!directory) {
        emit log(error, 3);
        return fail(notZipText());
    }
    listing_.zip = std::move(*directory);
    // The tail is only needed while askOrTake() may still cut ranges from it.
    tail_.clear();
    finish();
}

// --- RAR ---------------------------------------------------------------------------------

void TArcBrowse::startRar(const QByteArray& head, qint64 position) {
    listing_.kind = ArchiveListing::Kind::kRar;
    listing_.archiveStart = position;
    // The RAR walk needs the file size, so an unknown size ends the RAR preview.
    if (size() < 0) return fail(noResumeText());
    walk_.emplace(size(), position);
    walkRar(head, position);
}

void TArcBrowse::walkRar(const QByteArray& bytes, qint64 position) {
    RarWalk& walk = *walk_;
    const RarWalk::Step step = walk.advance(bytes, position);
    // blocksReported_ keeps each block's messages to a single emission across answers. Only listed
    // files are reported, and names longer than 254 characters are logged without their text.
    for (; blocksReported_ < walk.blocks().size(); ++blocksReported_) {
        const RarBlock& block = walk.blocks()[blocksReported_];
        if (!block.isListedFile()) continue;
        emit statusText(MessageFill(352).s(QString::number(walk.fileCount())).text());
        emit log(QStringLiteral("Found %1 files").arg(walk.fileCount()), 3);
        emit log(block.entry.path.size() > 254 ? QStringLiteral("Found very long name.")
                                               : QStringLiteral("Found name: ") + block.entry.path,
                 3);
    }
    switch (step) {
        case RarWalk::Step::kNeedBytes:
            // Each further request is the range the walk asks for.
            return ask(Waiting::kRarBlock, walk.wanted());
        case RarWalk::Step::kDone:
            listing_.rarBlocks = walk.blocks();
            listing_.solid = walk.solid();
            return finish();
        case RarWalk::Step::kInvalid:
            emit log(walk.error(), 3);
            return fail(notRarText());
    }
}

// --- Ends --------------------------------------------------------------------------------

void TArcBrowse::finish() {
    listing_.remoteSize = size();
    // A prefix that is not exactly the bytes before the archive is cleared.
    if (listing_.archiveStart > 0 && listing_.prefix.size() != listing_.archiveStart)
        listing_.prefix.clear();  // not held: a selection fetches it
    listing_.collectFiles();
    emit listed();
}

void TArcBrowse::fail(const QString& text, bool notFound) {
    waiting_ = Waiting::kNothing;
    // The fetch is stopped and the state cleared, so any late answer is dropped.
    fetch_.stop();
    bool partial = false;
    // Files a RAR walk found before failing are put into listing_, and partial is set; a ZIP
    // failure lists nothing.
    if (walk_ && walk_->fileCount() > 0) {
        listing_.remoteSize = size();
        listing_.rarBlocks = walk_->blocks();
        listing_.solid = walk_->solid();
        listing_.collectFiles();
        partial = true;
    }
    emit log(text, 0);
    emit failed(text, notFound, partial);
}

}  // namespace vantrel
