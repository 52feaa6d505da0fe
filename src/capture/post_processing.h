#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vantrel {

class FileTypeFilter;

// A finished download as post-processing sees it: a small file, or one the server called a
// page, may be a page, playlist or list of mirrors that stands for the file the user wanted.
struct FinishedDownload {
    QString address;   // the address in use
    QString fileName;  // FName
    qint64 bytesRead = 0;
    QString contentType;            // of the last response
    bool textContent = false;       // the last response called itself text or HTML
    QString setCookie;              // the cookie the last response set, if any
    QString realm;                  // the realm the last response named, if any
    bool reloadWithCookie = false;  // the program keeps cookies: a page that reloads itself
                                    // with one is fetched again
    QString languageCountry;        // the country of the language in use ("de"), for metalinks
    // How many times post-processing already started this download again.
    int restarts = 0;
};

struct PostProcessing {
    enum class Action {
        kNone,              // the download is done as it is
        kRestart,           // fetch `use` instead (one of `alternates`)
        kTakeText,          // offer the links of `text` (the page or playlist), `referer` its page
        kReloadWithCookie,  // fetch the same address again, sending `cookie`
        kAuthenticate,      // the page asks for a login for `realm`
    };
    Action action = Action::kNone;
    QStringList alternates;  // kRestart: the download's alternate addresses from now on
    QString use;
    QString text, referer;
    QString cookie;
    QString realm;
    // A name for a download that has none (a video page).
    QString fileName;
};

// Decides what a finished download turns into. `examinesFile` says whether the file is worth
// reading (only small ones are), and postProcess reads `contents`, the file's first bytes.
//
// A download is started again at most kMaxRestarts times, so a page that refreshes to itself
// by another way (A to B to A) or keeps asking to be reloaded cannot loop; and a page or a
// playlist from a server leads only to network addresses, never to a local file.
class PostProcessor {
public:
    static constexpr int kMaxRestarts = 5;
    // Pages are read only up to this size.
    static constexpr qint64 kMaxExaminedBytes = 153600;

    explicit PostProcessor(const FileTypeFilter& filter) : filter_(filter) {}

    static bool examinesFile(const FinishedDownload& download);
    PostProcessing postProcess(const FinishedDownload& download, const QByteArray& contents) const;

private:
    const FileTypeFilter& filter_;
};

}  // namespace vantrel
