#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "organise/site_record.h"

namespace vantrel {

class SecretStore;

// The sites of the site manager: the table Sites of the SQLite database sites.db in the data
// folder, every statement parameterised. The logins' passwords are kept in the secret store
// under "site/<id>/Password".
//
// The columns every address is matched against are also kept in memory, so finding the site
// for an address costs no query.
//
// Used from the event-loop thread only.
class SiteTable {
public:
    enum class OpenResult {
        kOpened,
        kDamaged,  // the file does not open or fails its check: ask whether to recreate it
    };
    // The columns a list of sites can be sorted by.
    enum class Column { kSite, kThreads, kUserName, kCategory, kFolder, kDescription, kId };

    // `dataFolder` ends with "/"; `secrets` must outlive the table.
    SiteTable(const QString& dataFolder, SecretStore& secrets);
    ~SiteTable();
    SiteTable(const SiteTable&) = delete;
    SiteTable& operator=(const SiteTable&) = delete;

    QString path() const { return path_; }

    // Opens the database, creating the table when there is none.
    OpenResult open(QString* error = nullptr);
    // Keeps the damaged file as "sites.db$" and starts an empty table.
    bool recreate(QString* error = nullptr);
    bool isOpen() const { return open_; }

    // Every site, sorted; the passwords are not read (row() reads one).
    QList<TSiteRecord> rows(Column order = Column::kId, bool ascending = true) const;
    std::optional<TSiteRecord> row(int id) const;
    int count() const { return static_cast<int>(keys_.size()); }

    // Stores a new site and sets its id; false (with the reason) when it cannot be written.
    bool insert(TSiteRecord& site, QString* error = nullptr);
    bool update(const TSiteRecord& site, QString* error = nullptr);
    bool remove(const QList<int>& ids, QString* error = nullptr);
    bool setLogo(int id, const QByteArray& png, QString* error = nullptr);

    // The site an address belongs to: among the sites whose domain serves the address's host,
    // the one with the longest host-and-path pattern that matches and whose scheme is empty or
    // the address's (of two as long, the one with a scheme).
    std::optional<int> findSite(const QString& address) const;
    // The connection limit of a site (see TSiteRecord::threads); 0 when there is no such site.
    int threadsOf(int id) const;

private:
    struct Key {
        int id;
        QString protocol, domain, hostpath;
        int threads;
    };

    bool execute(const QString& statement, QString* error) const;
    void reloadKeys();
    bool storeSecret(const TSiteRecord& site, QString* error);

    QString path_;
    QString connection_;
    SecretStore& secrets_;
    bool open_ = false;
    // In the order matching walks them.
    std::vector<Key> keys_;
};

}  // namespace vantrel
