/*
 * Keeps the site manager's sites in an SQLite table, reached through a Qt connection named after
 * this object; passwords go to the secret store, not the table. The query methods do nothing until
 * open has succeeded. Each insert, update or remove reloads the in-memory keys that findSite and
 * threadsOf walk. The keys are sorted longest pattern first, so the first match found is the most
 * specific. recreate moves a damaged file aside and opens a fresh one.
 */
#include "organise/site_table.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

#include "common/program_log.h"
#include "common/secret_store.h"
#include "organise/site_address.h"

namespace vantrel {

namespace {

// The threads column defaults to 0, which threadsOf and the site rules treat as no limit.
const char kCreateTable[] =
    "CREATE TABLE IF NOT EXISTS Sites ("
    " logo BLOB,"
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " protocol TEXT DEFAULT '',"
    " domain TEXT DEFAULT '',"
    " hostpath TEXT DEFAULT '',"
    " threads INTEGER DEFAULT 0,"
    " username TEXT DEFAULT '',"
    " password TEXT DEFAULT '',"  // kept empty: the secret store holds passwords
    " savetype INTEGER DEFAULT 0,"
    " categoryid INTEGER DEFAULT 0,"
    " folder TEXT DEFAULT '',"
    " description TEXT DEFAULT '')";

const char* const kCreateIndexes[] = {
    "CREATE INDEX IF NOT EXISTS idxSite ON Sites (protocol, hostpath)",
    "CREATE INDEX IF NOT EXISTS idxDomain ON Sites (domain)",
};

// Every column but the password, in the order the queries below select them.
const char kColumns[] =
    "id, protocol, domain, hostpath, threads, username, savetype, categoryid, folder, "
    "description, logo";

// The key a site's password is stored under, one per id: "site/7/Password" for id 7.
QString secretKey(int id) {
    return QStringLiteral("site/%1/Password").arg(id);
}

// Returns fixed SQL for each column. kSite sorts by the shown Site text; COALESCE keeps a NULL
// part from making the whole joined text NULL. kId falls back to "id".
QString orderBy(SiteTable::Column column) {
    switch (column) {
        case SiteTable::Column::kSite:
            return QStringLiteral("COALESCE(protocol, '') || COALESCE(hostpath, '')");
        case SiteTable::Column::kThreads:
            return QStringLiteral("threads");
        case SiteTable::Column::kUserName:
            return QStringLiteral("username");
        case SiteTable::Column::kCategory:
            return QStringLiteral("categoryid");
        case SiteTable::Column::kFolder:
            return QStringLiteral("folder");
        case SiteTable::Column::kDescription:
            return QStringLiteral("description");
        case SiteTable::Column::kId:
            break;
    }
    return QStringLiteral("id");
}

// Reads columns by position, so these indexes must follow kColumns. The password stays empty here;
// row() fills it in from the secret store.
TSiteRecord recordFrom(const QSqlQuery& query) {
    TSiteRecord site;
    site.id = query.value(0).toInt();
    site.protocol = query.value(1).toString();
    site.domain = query.value(2).toString();
    site.hostpath = query.value(3).toString();
    site.threads = query.value(4).toInt();
    site.username = query.value(5).toString();
    site.savetype = query.value(6).toInt();
    site.categoryid = query.value(7).toInt();
    site.folder = query.value(8).toString();
    site.description = query.value(9).toString();
    site.logo = query.value(10).toByteArray();
    return site;
}

// Binds every column but id and password; insert and update share it, and update binds :id itself.
void bindFields(QSqlQuery& query, const TSiteRecord& site) {
    query.bindValue(QStringLiteral(":protocol"), site.protocol);
    query.bindValue(QStringLiteral(":domain"), site.domain);
    query.bindValue(QStringLiteral(":hostpath"), site.hostpath);
    query.bindValue(QStringLiteral(":threads"), site.threads);
    query.bindValue(QStringLiteral(":username"), site.username);
    query.bindValue(QStringLiteral(":savetype"), site.savetype);
    query.bindValue(QStringLiteral(":categoryid"), site.categoryid);
    query.bindValue(QStringLiteral(":folder"), site.folder);
    query.bindValue(QStringLiteral(":description"), site.description);
    query.bindValue(QStringLiteral(":logo"), site.logo);
}

// Logs and hands back the query's error, and always returns false, so callers can write `exec() ||
// failed(...)`.
bool failed(const QSqlQuery& query, QString* error) {
    const QString text = query.lastError().text();
    WriteProgramLog(QStringLiteral("Site Manager: ") + text);
    if (error) *error = text;
    return false;
}

}  // namespace

// The connection name carries the object's address, so two tables in one process use separate Qt
// connections. Nothing is opened here.
SiteTable::SiteTable(const QString& dataFolder, SecretStore& secrets)
    : path_(dataFolder + QStringLiteral("sites.db")),
      connection_(QStringLiteral("sites-%1").arg(reinterpret_cast<quintptr>(this))),
      secrets_(secrets) {}

SiteTable::~SiteTable() {
    // Passing `false` fetches the named connection without opening it just to close it.
    if (QSqlDatabase::contains(connection_)) {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

bool SiteTable::execute(const QString& statement, QString* error) const {
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    return query.exec(statement) || failed(query, error);
}

SiteTable::OpenResult SiteTable::open(QString* error) {
    // Starts out closed with no keys, so after a failed open every query method returns empty or
    // false.
    open_ = false;
    keys_.clear();
    WriteProgramLog(QStringLiteral("Opening table: Sites"));
    // A second open, as after recreate, reuses the existing connection instead of adding a
    // duplicate name.
    QSqlDatabase db = QSqlDatabase::contains(connection_)
                          ? QSqlDatabase::database(connection_, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path_);
    if (!db.open()) {
        if (error) *error = db.lastError().text();
        return OpenResult::kDamaged;
    }
    QSqlQuery check(db);
    // The first row of quick_check must read "ok". A failed query, no row or any other text marks
    // the file damaged; the error is the query's error text, or else that first row.
    if (!check.exec(QStringLiteral("PRAGMA quick_check")) || !check.next() ||
        check.value(0).toString() != u"ok") {
        if (error)
            *error = check.lastError().isValid() ? check.lastError().text()
                                                 : check.value(0).toString();
        db.close();
        return OpenResult::kDamaged;
    }
    // Each index is created only when everything before it succeeded, so `error` keeps the first
    // failure's text.
    bool ready = execute(QString::fromLatin1(kCreateTable), error);
    for (const char* index : kCreateIndexes)
        ready = ready && execute(QString::fromLatin1(index), error);
    if (!ready) {
        db.close();
        return OpenResult::kDamaged;
    }
    // Keys are loaded only once the table is known to exist.
    open_ = true;
    reloadKeys();
    return OpenResult::kOpened;
}

bool SiteTable::recreate(QString* error) {
    if (QSqlDatabase::contains(connection_)) QSqlDatabase::database(connection_, false).close();
    // The damaged file is kept as "sites.db$", replacing any copy kept earlier.
    const QString kept = path_ + QLatin1Char('$');
    QFile::remove(kept);
    // A missing file is no error; open then creates a new one.
    if (QFile::exists(path_) && !QFile::rename(path_, kept)) {
        if (error) *error = path_ + QStringLiteral(": cannot be renamed");
        return false;
    }
    // The old file's journal, WAL and shared-memory files are removed, so they are not taken as
    // belonging to the new file.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(path_ + QLatin1String(suffix));
    return open(error) == OpenResult::kOpened;
}

void SiteTable::reloadKeys() {
    keys_.clear();
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    // When the query fails, keys_ stays empty, so findSite matches nothing and threadsOf gives 0.
    if (!query.exec(QStringLiteral("SELECT id, protocol, domain, hostpath, threads FROM Sites")))
        return;
    while (query.next())
        keys_.push_back({query.value(0).toInt(), query.value(1).toString(),
                         query.value(2).toString(), query.value(3).toString(),
                         query.value(4).toInt()});
    // Longest pattern first; of two as long, the one tied to a scheme.
    std::stable_sort(keys_.begin(), keys_.end(), [](const Key& a, const Key& b) {
        if (a.hostpath.size() != b.hostpath.size()) return a.hostpath.size() > b.hostpath.size();
        return !a.protocol.isEmpty() && b.protocol.isEmpty();
    });
}

// Ties in the sort column are ordered by id, so the list keeps the same order between calls.
QList<TSiteRecord> SiteTable::rows(Column order, bool ascending) const {
    QList<TSiteRecord> sites;
    if (!open_) return sites;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    // The column name comes from the fixed list above, never from outside.
    if (!query.exec(QStringLiteral("SELECT %1 FROM Sites ORDER BY %2 %3, id")
                        .arg(QLatin1String(kColumns), orderBy(order),
                             ascending ? QStringLiteral("ASC") : QStringLiteral("DESC")))) {
        failed(query, nullptr);
        return sites;
    }
    while (query.next())
        sites << recordFrom(query);
    return sites;
}

std::optional<TSiteRecord> SiteTable::row(int id) const {
    if (!open_) return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.prepare(QStringLiteral("SELECT %1 FROM Sites WHERE id = :id").arg(QLatin1String(kColumns)));
    query.bindValue(QStringLiteral(":id"), id);
    // An unknown id or a failed query gives no record.
    if (!query.exec() || !query.next()) return std::nullopt;
    TSiteRecord site = recordFrom(query);
    // A site with no stored password gets an empty one.
    site.password = secrets_.read(secretKey(id)).value_or(QString());
    return site;
}

// Runs after the row is written: when it fails, the row stays, but insert or update returns false
// with the store's description.
bool SiteTable::storeSecret(const TSiteRecord& site, QString* error) {
    if (secrets_.write(secretKey(site.id), site.password)) return true;
    if (error) *error = QStringLiteral("The password could not be stored in ") + secrets_.description();
    return false;
}

bool SiteTable::insert(TSiteRecord& site, QString* error) {
    if (!open_) return false;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.prepare(QStringLiteral(
        "INSERT INTO Sites (protocol, domain, hostpath, threads, username, savetype, categoryid, "
        "folder, description, logo) VALUES (:protocol, :domain, :hostpath, :threads, :username, "
        ":savetype, :categoryid, :folder, :description, :logo)"));
    bindFields(query, site);
    if (!query.exec()) return failed(query, error);
    // The id comes from the insert, so that the password can be stored under it.
    site.id = query.lastInsertId().toInt();
    // Keys are reloaded before the secret is stored, so the new site is matched even when storing
    // the password fails.
    reloadKeys();
    return storeSecret(site, error);
}

bool SiteTable::update(const TSiteRecord& site, QString* error) {
    if (!open_) return false;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.prepare(QStringLiteral(
        "UPDATE Sites SET protocol = :protocol, domain = :domain, hostpath = :hostpath, "
        "threads = :threads, username = :username, savetype = :savetype, "
        "categoryid = :categoryid, folder = :folder, description = :description, logo = :logo "
        "WHERE id = :id"));
    bindFields(query, site);
    query.bindValue(QStringLiteral(":id"), site.id);
    if (!query.exec()) return failed(query, error);
    reloadKeys();
    return storeSecret(site, error);
}

bool SiteTable::remove(const QList<int>& ids, QString* error) {
    if (!open_) return false;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    // One prepared statement is bound again for each id; rows deleted before a failing id stay
    // deleted.
    query.prepare(QStringLiteral("DELETE FROM Sites WHERE id = :id"));
    for (const int id : ids) {
        query.bindValue(QStringLiteral(":id"), id);
        if (!query.exec()) return failed(query, error);
        secrets_.remove(secretKey(id));
    }
    reloadKeys();
    return true;
}

// Only the logo changes, and it is no part of the keys, so keys_ needs no reload.
bool SiteTable::setLogo(int id, const QByteArray& png, QString* error) {
    if (!open_) return false;
    QSqlQuery query(QSqlDatabase::database(connection_, false));
    query.prepare(QStringLiteral("UPDATE Sites SET logo = :logo WHERE id = :id"));
    query.bindValue(QStringLiteral(":logo"), png);
    query.bindValue(QStringLiteral(":id"), id);
    return query.exec() || failed(query, error);
}

std::optional<int> SiteTable::findSite(const QString& address) const {
    const SiteAddress parts = SiteAddress::split(address);
    // The first match wins, and keys_ is sorted longest pattern first.
    for (const Key& key : keys_) {
        if (!SiteMatching::domainServesHost(key.domain, parts.host)) continue;
        if (!key.protocol.isEmpty() && key.protocol != parts.scheme) continue;
        if (SiteMatching::patternMatches(key.hostpath, parts.hostPath)) return key.id;
    }
    return std::nullopt;
}

// Reads the in-memory key, so a limit changed by update or insert counts at once.
int SiteTable::threadsOf(int id) const {
    for (const Key& key : keys_)
        if (key.id == id) return key.threads;
    return 0;
}

}  // namespace vantrel
