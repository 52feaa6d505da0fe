#include "capture/ftp_folder.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include "capture/browse_list.h"
#include "protocols/percent_coding.h"

namespace vantrel {

namespace {

const QLatin1StringView kLinkStart("<a href=\"");

bool isMonth(const QString& field) {
    static const QStringList months{"jan", "feb", "mar", "apr", "may", "jun",
                                    "jul", "aug", "sep", "oct", "nov", "dec"};
    return months.contains(field.toLower());
}

qint64 positiveNumber(const QString& field) {
    bool ok = false;
    const qint64 value = field.toLongLong(&ok);
    return ok && value >= 0 ? value : -1;
}

// The size a listing line gives, as the FTP worker reads it for a file of unknown size.
qint64 sizeOfLine(const QString& line) {
    static const QRegularExpression unixEntry(
        QStringLiteral("^[-dfl][-r][-w][-xsS][-r][-w][-xsS][-r][-w][-xtT]"));
    static const QRegularExpression dosEntry(QStringLiteral("^[0-3][0-9]-[0-3][0-9]-[0-9][0-9]"));
    const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
    if (unixEntry.match(line).hasMatch()) {
        if (line.startsWith(u'l') || line.startsWith(u'd') || fields.size() < 5) return -1;
        if (isMonth(fields[3])) return -1;
        const qint64 fifth = positiveNumber(fields[4]);
        if (fifth > 0) return fifth;
        const qint64 fourth = positiveNumber(fields[3]);
        return fourth > 0 ? fourth : fifth;
    }
    if (dosEntry.match(line).hasMatch() && fields.size() >= 3) return positiveNumber(fields[2]);
    return -1;
}

}  // namespace

QList<FtpEntry> readFtpListing(const QString& page) {
    QList<FtpEntry> folders, files;
    QSet<QString> seen;
    for (QString line : page.split(u'\n')) {
        if (line.endsWith(u'\r')) line.chop(1);
        const qsizetype start = line.indexOf(kLinkStart);
        if (start < 0 || seen.contains(line)) continue;
        seen.insert(line);
        const qsizetype nameStart = start + kLinkStart.size();
        const qsizetype nameEnd = line.indexOf(QLatin1StringView("\">"), nameStart);
        if (nameEnd < 0) continue;
        FtpEntry entry;
        entry.name = line.sliced(nameStart, nameEnd - nameStart);
        if (entry.name.endsWith(u'/')) {
            entry.folder = true;
            entry.name.chop(1);
        }
        if (entry.name.isEmpty() || entry.name == u"." || entry.name == u"..") continue;
        const qsizetype linkEnd = line.indexOf(QLatin1StringView("</a>"), nameEnd);
        QString attributes = line;
        attributes.remove(start, (linkEnd < 0 ? line.size() : linkEnd + 4) - start);
        entry.attributes = attributes.trimmed();
        if (!entry.folder) entry.size = sizeOfLine(attributes);
        if (entry.folder) {
            const auto at = std::lower_bound(
                folders.begin(), folders.end(), entry, [](const FtpEntry& a, const FtpEntry& b) {
                    return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
                });
            folders.insert(at, entry);
        } else {
            files << entry;
        }
    }
    return folders + files;
}

FtpFolderBrowser::FtpFolderBrowser(FtpListingSource& source) : source_(source) {
    source_.setHandlers({
        .status = [this](const QString& text) { lastStatus_ = text; },
        .header = [this](const QString&) { headerOnly_ = true; },
        .data =
            [this](const QByteArray& data) {
                if (overflow_) return;
                if (buffer_.size() + data.size() > kMaxListingBytes) {
                    overflow_ = true;
                    buffer_.clear();
                    source_.stop();
                    return;
                }
                buffer_ += data;
            },
        .closed = [this](int reason) { closed(reason); },
    });
}

bool FtpFolderBrowser::open(const QString& address) {
    QString clean = address.trimmed();
    // "ftp://user:password@host/..." keeps its login apart.
    const qsizetype scheme = clean.indexOf(QLatin1StringView("://"));
    const qsizetype hostStart = scheme < 0 ? 0 : scheme + 3;
    qsizetype pathStart = clean.indexOf(u'/', hostStart);
    if (pathStart < 0) pathStart = clean.size();
    const qsizetype at = clean.lastIndexOf(u'@', pathStart - 1);
    if (at >= hostStart) {
        const QString login = clean.sliced(hostStart, at - hostStart);
        const qsizetype colon = login.indexOf(u':');
        user_ = percentDecodeText(colon < 0 ? login : login.first(colon));
        password_ = colon < 0 ? QString() : percentDecodeText(login.sliced(colon + 1));
        clean.remove(hostStart, at + 1 - hostStart);
    }
    if (!clean.endsWith(u'/')) clean += u'/';
    opening_ = clean;
    buffer_.clear();
    overflow_ = false;
    headerOnly_ = false;
    if (source_.busy()) source_.stop();
    if (!source_.start(clean, user_, password_)) {
        closed(4);
        return false;
    }
    return true;
}

void FtpFolderBrowser::setLogin(const QString& user, const QString& password) {
    user_ = user;
    password_ = password;
}

void FtpFolderBrowser::closed(int reason) {
    int message = 0;
    if (overflow_) {
        message = 150;
    } else if (!buffer_.isEmpty()) {
        folder_ = opening_;
        entries_ = readFtpListing(QString::fromUtf8(buffer_));
    } else if (headerOnly_ && reason == 1) {
        folder_ = opening_;
        entries_.clear();
    } else {
        message = reason == 2 ? 287 : reason == 4 ? 288 : reason == 3 ? 0 : 150;
    }
    buffer_.clear();
    if (listed) listed(message);
}

QString FtpFolderBrowser::parentFolder() const {
    const qsizetype last = folder_.lastIndexOf(u'/', folder_.size() - 2);
    return last > 6 ? folder_.left(last + 1) : QString();
}

QString FtpFolderBrowser::addressOf(const FtpEntry& entry) const {
    return folder_ + entry.name + (entry.folder ? QStringLiteral("/") : QString());
}

void FtpFolderBrowser::choose(const FtpEntry& entry, bool chosen) {
    if (entry.folder) return;
    const QString address = EncodeAddress(addressOf(entry));
    if (chosen)
        chosen_.insert(address, entry.size);
    else
        chosen_.remove(address);
}

QStringList FtpFolderBrowser::addressesToAdd() const {
    QStringList addresses = chosen_.keys();
    if (user_.isEmpty() && password_.isEmpty()) return addresses;
    QString login = QString::fromLatin1(QUrl::toPercentEncoding(user_));
    if (!password_.isEmpty())
        login += u':' + QString::fromLatin1(QUrl::toPercentEncoding(password_));
    for (QString& address : addresses)
        address.insert(address.indexOf(QLatin1StringView("://")) + 3, login + u'@');
    return addresses;
}

bool FtpFolderBrowser::isChosen(const FtpEntry& entry) const {
    return chosen_.contains(EncodeAddress(addressOf(entry)));
}

}  // namespace vantrel
