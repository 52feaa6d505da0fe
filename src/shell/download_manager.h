#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

#include "engine/completion_runner.h"
#include "engine/job_list.h"

namespace vantrel {

class DownloadListFile;
class SecretStore;
class TDClass;
struct TDataRec;

// Owns every download job of the process, the list that orders them and the template job
// that holds the properties of new downloads. The main window observes it; it never holds
// engine state itself.
class DownloadManager : public QObject {
    Q_OBJECT

public:
    explicit DownloadManager(QObject* parent = nullptr);
    ~DownloadManager() override;

    TPrjItems& jobs() { return jobs_; }
    const TPrjItems& jobs() const { return jobs_; }

    // The template's properties from the defaults for new downloads.
    void resetTemplate(const TDataRec& settings);

    // A new job with the template's properties and the next free identifier; owned by the
    // manager but not listed yet.
    TDClass* createJob();
    // Lists the job at the top or the bottom (setting AddOnTop).
    void listJob(TDClass* job);

    // Loads the saved list at `path` (the passwords come from `secrets`) and keeps it saved:
    // one second after a change, and by saveList(). Returns what the loader had to say.
    QStringList attachListFile(const QString& path, SecretStore& secrets);
    // Writes the list now; false (with the reason) when it could not be written.
    bool saveList(QString* error = nullptr);

    // Looks at every job that ends complete before it is completed (see CompletionRunner).
    void setPostProcessor(std::function<bool(TDClass&)> hook) {
        completion_.setPostProcessor(std::move(hook));
    }

signals:
    void jobListed(vantrel::TDClass* job);
    void jobChanged(vantrel::TDClass* job);

private:
    void jobStopped(TDClass* job);
    void watch(TDClass* job);
    void adoptLoadedJob(std::unique_ptr<TDClass> job);
    // The identifier the next new job takes (MaxID of the settings) becomes at least `atLeast`.
    void raiseMaxId(int atLeast);
    void scheduleSave();

    TPrjItems jobs_;
    CompletionRunner completion_;
    std::unique_ptr<TDClass> template_;
    std::unique_ptr<DownloadListFile> listFile_;
    QString listPath_;
    QTimer saveTimer_;
};

}  // namespace vantrel
