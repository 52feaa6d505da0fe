#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace vantrel {

class SecretStore;
class TDClass;
class TPrjItems;

// The download list on disk ("Vantrel.dat" in the data folder): every job in the record-stream
// form of TDClass::Save. Passwords are kept in the secret store under SecretKey(UniID), never in
// the file; a password found in an older file is moved into the store when it is read.
//
// A save replaces the file atomically, so a crash leaves the old list or the new one. A load
// passes over a record it cannot take and keeps the others; the file as it was is then kept
// beside it (".bad") before the next save leaves the damaged record out.
class DownloadListFile {
public:
    // Larger files are not read: no list of jobs comes near this.
    static constexpr qint64 kMaxFileBytes = 256 * 1024 * 1024;

    struct SaveContext {
        double now = 0;            // date-time of the save
        int keepInTrashDays = 30;  // setting KeepInTrash

        static SaveContext current();
    };

    struct LoadResult {
        enum class Status { kLoaded, kMissing, kUnreadable };
        Status status = Status::kLoaded;
        // The download jobs in file order, every one with a distinct UniID.
        std::vector<std::unique_ptr<TDClass>> jobs;
        int highestUniID = 0;  // 0 when no job was read
        int skippedObjects = 0;
        // The file still holds passwords or identifiers that the jobs no longer have: save the
        // list soon.
        bool needsSave = false;
        QStringList warnings;  // also written to the program log by load()
    };

    // The store must outlive this object.
    explicit DownloadListFile(SecretStore& secrets);
    ~DownloadListFile();
    DownloadListFile(const DownloadListFile&) = delete;
    DownloadListFile& operator=(const DownloadListFile&) = delete;

    static QString SecretKey(int uniID);

    // Reads the list at `path`: a missing file gives an empty list; a file that cannot be read
    // is moved aside to "<path>.bad" and gives an empty list with status kUnreadable.
    // Keys a record leaves out take the current settings' defaults (DefFolder, Clear).
    // The jobs are neither listed nor linked to their index; that is the caller's next step.
    LoadResult load(const QString& path);
    // The same from text already in memory; nothing is logged or kept aside.
    LoadResult read(const QByteArray& text);

    // Replaces the file at `path` with every job of `jobs` but those that have been in the
    // trash for KeepInTrash days, then brings the secret store in line: the password of each
    // saved job, none for jobs that are gone. On failure the old file and the store stay as
    // they were.
    bool save(const QString& path, const TPrjItems& jobs, const SaveContext& context,
              QString* error = nullptr);
    // The text that save() writes.
    static QByteArray encode(const TPrjItems& jobs, const SaveContext& context);

private:
    void loadSecrets(LoadResult& result, const std::vector<int>& idsInFile);
    void storeSecrets(const TPrjItems& jobs, const SaveContext& context);

    SecretStore& secrets_;
    // What the store holds for each job as far as this object knows, so that a save touches
    // the store only for passwords that changed.
    QHash<int, QString> stored_;
};

}  // namespace vantrel
