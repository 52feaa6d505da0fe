#include "protocols/local_file_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/system_io.h"
#include "protocols/ftp_listing.h"
#include "protocols/percent_coding.h"

namespace vantrel {

namespace {

// The number of leading bytes that contentType() searches for "<html>" when neither a description
// file nor the extension settles the type.
constexpr qint64 kSniffBytes = 1024;
// A description file larger than this is not used for the content type (1 MiB).
constexpr qint64 kMaxDescriptionBytes = 1024 * 1024;

enum class Found { kNone, kFile, kFolder };

// Only regular files and folders count as found.
Found classify(const QString& path) {
    // stat() follows symbolic links, so a link to a regular file counts as a file. An empty path
    // is rejected before any system call.
    struct stat info{};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return Found::kNone;
    if (S_ISREG(info.st_mode)) return Found::kFile;
    if (S_ISDIR(info.st_mode)) return Found::kFolder;
    return Found::kNone;
}

QByteArray escapeHtml(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

// The paths an address may mean: as written, with all escapes decoded (UTF-8 where they form
// it, else Latin-1, as older pages wrote umlauts), and with only "%20" as blanks.
QStringList candidates(const QString& urlPath) {
    // Three spellings are tried because an address may keep a non-ASCII name escaped, literal, or
    // as Latin-1.
    QString path = urlPath;
    // "file://localhost/x" names "/x".
    if (path.startsWith(QStringLiteral("localhost/"), Qt::CaseInsensitive)) path = path.mid(9);
    // "localhost/x" becomes "/x", because mid(9) keeps the slash. A path without a leading slash
    // is given one.
    if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
    // Only escapes of bytes 0x80 and above are decoded here, so "%20" and other ASCII escapes stay
    // as they are. The raw high bytes are then read as a local file name. For example,
    // "/a%20b%C3%A4" gives "/a%20b" followed by the name decoded from the bytes C3 A4.
    const QString stored = QFile::decodeName(percentDecode(path, [](uchar b) { return b < 0x80; }));
    QStringList list{stored, percentDecodeText(path), QString(path).replace(QStringLiteral("%20"), QStringLiteral(" "))};
    // Keeps the first of any equal spellings, so the order of tries is unchanged when, for
    // example, the address has no escapes at all.
    list.removeDuplicates();
    return list;
}

}  // namespace

LocalFileSource::LocalFileSource(const QString& urlPath, qint64 regetPos, qint64 regetTo) {
    const QStringList tried = candidates(urlPath);
    // If no candidate exists, path_ stays the first spelling, which path() reports in the "not
    // found" message.
    path_ = tried.first();
    Found found = Found::kNone;
    for (const QString& candidate : tried) {
        found = classify(candidate);
        if (found != Found::kNone) {
            path_ = candidate;
            break;
        }
    }
    switch (found) {
        case Found::kNone:
            kind_ = Kind::kMissing;
            header_ = "HTTP/1.0 404 Not Found\r\n\r\n";
            return;
        case Found::kFolder:
            kind_ = Kind::kFolder;
            // The trailing slash makes the listing's relative links resolve inside the folder
            // rather than in its parent.
            if (!path_.endsWith(QLatin1Char('/'))) path_ += QLatin1Char('/');
            page_ = folderPage(path_);
            // A folder answer carries no Content-Length. Its body length comes only from
            // remaining_, which read() counts down.
            remaining_ = page_.size();
            header_ = "HTTP/1.0 200 OK\r\nContent-type: text/html\r\n\r\n";
            return;
        case Found::kFile:
            openFile(regetPos, regetTo);
            return;
    }
}

LocalFileSource::~LocalFileSource() {
    if (fd_ >= 0) ::close(fd_);
}

void LocalFileSource::openFile(qint64 regetPos, qint64 regetTo) {
    // Not blocking on open: the name was a regular file a moment ago, but may not be now.
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat info{};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        // If open() failed, the answer is 500. If the name opened but is no longer a regular file,
        // it is treated as missing (404).
        kind_ = fd_ < 0 ? Kind::kUnreadable : Kind::kMissing;
        error_ = systemErrorText(errno);
        header_ = kind_ == Kind::kMissing ? QByteArray("HTTP/1.0 404 Not Found\r\n\r\n")
                                          : QByteArray("HTTP/1.0 500 Server/Gateway error\r\n\r\n");
        return;
    }
    kind_ = Kind::kFile;
    const qint64 size = info.st_size;
    const QByteArray type = contentType(path_, fd_);
    const QByteArray modified =
        HttpDate(QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec, Qt::UTC));
    // A range is asked for when either bound is positive. With regetPos 0 and regetTo 99, the
    // answer is still a 206 starting at byte 0.
    const bool ranged = regetPos > 0 || regetTo > 0;
    if (ranged && regetPos >= size) {
        header_ = "HTTP/1.0 416 Requested Range Not Satisfiable\r\nContent-Range: bytes */" +
                  QByteArray::number(size) + "\r\n\r\n";
        return;
    }
    position_ = ranged ? regetPos : 0;
    // regetTo is an inclusive last byte and is clamped to the file. For size 1000, regetPos 200
    // and regetTo 5000, end is 999 and remaining_ is 800, giving "Content-Range: bytes
    // 200-999/1000". An empty file unranged gives end -1 and Content-Length 0.
    const qint64 end = regetTo > 0 ? std::min(regetTo, size - 1) : size - 1;
    remaining_ = end - position_ + 1;
    header_ = ranged ? "HTTP/1.0 206 Partial Content\r\n" : "HTTP/1.0 200 OK\r\n";
    if (ranged)
        header_ += "Content-Range: bytes " + QByteArray::number(position_) + '-' +
                   QByteArray::number(end) + '/' + QByteArray::number(size) + "\r\n";
    header_ += "Content-Length: " + QByteArray::number(remaining_) + "\r\nContent-type: " + type +
               "\r\nLast-Modified: " + modified + "\r\n\r\n";
}

qint64 LocalFileSource::read(char* buffer, qint64 capacity) {
    // A missing or unreadable source has remaining_ 0, so it and a finished body both return 0
    // here.
    const qint64 wanted = std::min(capacity, remaining_);
    if (wanted <= 0) return 0;
    if (kind_ == Kind::kFolder) {
        // The offset into the page is how much has already been handed out: page size minus what
        // remains.
        std::memcpy(buffer, page_.constData() + (page_.size() - remaining_), static_cast<size_t>(wanted));
        remaining_ -= wanted;
        return wanted;
    }
    // Reads at position_ rather than at the descriptor's current offset, so the range start needs
    // no separate seek.
    const qint64 n = readAllAt(fd_, buffer, wanted, position_);
    if (n < 0) {
        error_ = systemErrorText(errno);
        return -1;
    }
    // Zero bytes while remaining_ is still positive means the file ended before the length
    // promised in the header.
    if (n == 0) {
        error_ = QStringLiteral("the file is shorter than it was");
        return -1;
    }
    position_ += n;
    remaining_ -= n;
    return n;
}

QByteArray LocalFileSource::contentType(const QString& path, int fd) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Descr.KR3 is consulted before Descr.Dat, in the file's own folder. Each holds lines of
    // "name<TAB>type", and the first usable match wins.
    for (const char* description : {"Descr.KR3", "Descr.Dat"}) {
        const BoundedFile file =
            readFileBounded(info.absolutePath() + QLatin1Char('/') + QLatin1String(description),
                            kMaxDescriptionBytes);
        if (file.status != BoundedFile::Status::kRead) continue;
        for (const QByteArray& line : file.contents.split('\n')) {
            const qsizetype tab = line.indexOf('\t');
            // A line with no tab, or one starting with a tab, names no file.
            if (tab <= 0) continue;
            if (QString::fromUtf8(line.left(tab)).compare(name, Qt::CaseInsensitive) == 0) {
                const QByteArray type = line.mid(tab + 1).trimmed();
                // A type goes into a header line: nothing may break it.
                if (!type.isEmpty() && !type.contains('\r')) return type;
            }
        }
    }
    // The suffix is the text after the last dot, so "a.tar.gz" gives ".gz". A name with no dot
    // gives just ".".
    const QString extension = QLatin1Char('.') + info.suffix().toLower();
    // These are substring tests: ".html" matches through ".htm", and ".stm" matches through "stm".
    if (extension.contains(QStringLiteral(".htm")) || extension.contains(QStringLiteral("stm")) ||
        extension == QStringLiteral(".asp") || extension == QStringLiteral(".idc"))
        return "text/html";
    if (extension == QStringLiteral(".jpg") || extension == QStringLiteral(".jpeg")) return "image/jpeg";
    if (extension == QStringLiteral(".gif")) return "image/gif";
    if (extension == QStringLiteral(".js")) return "application/x-javascript";
    char head[kSniffBytes];
    // The descriptor is read at offset 0, so the body's own read position is not disturbed.
    // Without a descriptor, the file is never sniffed.
    const qint64 n = fd >= 0 ? readAllAt(fd, head, kSniffBytes, 0) : -1;
    // The comparison is case-insensitive: "<HTML>" anywhere in the first 1024 bytes also counts.
    if (n > 0 && QByteArrayView(head, n).toByteArray().toLower().contains("<html>")) return "text/html";
    return "application/octet-stream";
}

QByteArray LocalFileSource::folderPage(const QString& path) {
    const QByteArray shown = escapeHtml(path);
    QByteArray page = "<HTML><HEAD><TITLE>Directory of " + shown + "</TITLE></HEAD><BODY><PRE>\r\n";
    // Lists hidden and system entries as well, leaving out "." and "..", sorted by name.
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QByteArray name = QFile::encodeName(entry.fileName());
        // Links are built from the name's bytes in the local file-name encoding, escaped except
        // for unreserved characters and "~". Folders get a trailing slash so that following them
        // lands on their own listing.
        QByteArray href = name.toPercentEncoding(QByteArray(), QByteArray("~"));
        if (entry.isDir()) href += '/';
        page += "<a href=\"" + href + "\">" + escapeHtml(entry.fileName()) +
                (entry.isDir() ? "/" : "") + "</a>\r\n";
    }
    return page + "</PRE></BODY></HTML>\r\n";
}

}  // namespace vantrel
