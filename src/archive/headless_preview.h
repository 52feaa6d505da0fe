#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "archive/archive_listing.h"

namespace vantrel {

class SingleDownload;
class TArcBrowse;

// The archive preview without a window: lists the archive a download points to, or fetches
// only the files whose paths match some patterns, as a smaller archive of its own.
class HeadlessPreview : public QObject {
    Q_OBJECT

public:
    // `patterns` empty: list only. Otherwise shell-style patterns ("*.txt", "docs/*") that
    // pick files by their path in the archive.
    HeadlessPreview(SingleDownload& download, QStringList patterns, QObject* parent = nullptr);
    ~HeadlessPreview() override;

    // Lists (or lists and starts the selection's download). A selection already begun in the
    // work file is resumed without listing again. `print` gets each line of the listing.
    void start(std::function<void(const QString&)> print);

    // One line of the listing: size, packed size, date, time, path (control characters shown
    // as "?": a name is only ever text on a screen).
    static QString line(const ArchiveEntry& entry);
    // The listed files whose path matches one of `patterns`.
    static QList<qsizetype> matching(const ArchiveListing& listing, const QStringList& patterns);

signals:
    // The listing or the preparation is over: the download (when one was started) goes on,
    // and reports through SingleDownload. `ok` false: `error` says why.
    void finished(bool ok, bool downloading, const QString& error);

private:
    void onListed();
    void onFailed(const QString& text);

    SingleDownload& download_;
    QStringList patterns_;
    std::unique_ptr<TArcBrowse> browser_;
    std::function<void(const QString&)> print_;
};

}  // namespace vantrel
