#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

namespace vantrel {

// What the FTP browser needs of a connection: list the folder at an address (its login given
// apart, never inside the address) and report the listing page, status texts and the end.
// The FTP worker implements it; tests use a fake.
class FtpListingSource {
public:
    virtual ~FtpListingSource() = default;

    struct Handlers {
        std::function<void(const QString& text)> status;
        std::function<void(const QString& header)> header;
        std::function<void(const QByteArray& data)> data;
        // The reason code of the connection worker: 1 done, 2 time-out, 3 stopped, 4 failed.
        std::function<void(int reason)> closed;
    };
    virtual void setHandlers(Handlers handlers) = 0;
    // False when it cannot start at all.
    virtual bool start(const QString& address, const QString& user, const QString& password) = 0;
    virtual void stop() = 0;
    virtual bool busy() const = 0;
};

// An entry of an FTP folder as the listing page shows it.
struct FtpEntry {
    QString name;
    bool folder = false;
    qint64 size = -1;    // -1 none (folders, links, unreadable lines)
    QString attributes;  // the listing line without its link

    bool operator==(const FtpEntry&) const = default;
};

// Reads the listing page of a folder (the HTML the FTP worker makes of a listing): folders
// first in order of name, files in listing order; "." and "..", lines without a link and
// repeated lines left out.
QList<FtpEntry> readFtpListing(const QString& page);

// One FTP browser's folder, login and list of chosen files. The login is kept apart from the
// address: it is never written into an address that is shown, logged or remembered.
class FtpFolderBrowser {
public:
    // A listing page bigger than this is refused (message 150).
    static constexpr qsizetype kMaxListingBytes = 16 * 1024 * 1024;

    explicit FtpFolderBrowser(FtpListingSource& source);

    // Opens `address` (a login written in it is taken out and kept apart).
    bool open(const QString& address);
    void stop() { source_.stop(); }

    const QString& folder() const { return folder_; }  // without a login
    const QString& user() const { return user_; }
    const QString& password() const { return password_; }
    void setLogin(const QString& user, const QString& password);
    const QList<FtpEntry>& entries() const { return entries_; }
    const QString& lastStatus() const { return lastStatus_; }

    // The folder above the current one; empty at the server's root.
    QString parentFolder() const;

    // The files chosen for download, by address, with their sizes.
    void choose(const FtpEntry& entry, bool chosen);
    bool isChosen(const FtpEntry& entry) const;
    const QMap<QString, qint64>& chosen() const { return chosen_; }
    QString addressOf(const FtpEntry& entry) const;
    // The chosen files as the add path takes them: the login goes back into each address,
    // escaped, and the add path moves it into the download's own fields at once.
    QStringList addressesToAdd() const;

    // Called when a listing ended: the message number to show (287 time-out, 288 failed,
    // 150 no listing) or 0 for none.
    std::function<void(int message)> listed;

private:
    void closed(int reason);

    FtpListingSource& source_;
    QString folder_;
    QString opening_;
    QString user_, password_;
    QByteArray buffer_;
    bool overflow_ = false;
    bool headerOnly_ = false;
    QString lastStatus_;
    QList<FtpEntry> entries_;
    QMap<QString, qint64> chosen_;
};

}  // namespace vantrel
