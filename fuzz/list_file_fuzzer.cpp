// Feeds arbitrary bytes to the download list reader as a list file, saves what it made and
// reads that again: the second reading must find the same jobs with the same passwords, and
// saving them must give the same bytes.

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <cmath>
#include <cstdint>

#include "engine/download_job.h"
#include "engine/download_list_file.h"
#include "engine/job_list.h"
#include "fuzz_check.h"
#include "support/memory_secret_store.h"

using vantrel::fuzz::check;

namespace vantrel {
namespace {

// Accepts -1 and any value not below zero. Since every comparison with NaN is false, NaN passes
// too.
bool noneOrNotNegative(double time) {
    return time == -1 || !(time < 0);
}

// Checks the promises of one reading. UniIDs are unique, and highestUniID is their maximum taken
// from 0, so an empty list or only negative IDs must report 0. A job with a schedule must carry
// priority 5.
void checkJobs(const DownloadListFile::LoadResult& result) {
    QSet<int> ids;
    int highest = 0;
    for (const auto& job : result.jobs) {
        check(!ids.contains(job->UniID), "every job has its own UniID");
        ids.insert(job->UniID);
        highest = std::max(highest, job->UniID);
        check(job->FFolder.endsWith(u'/'), "the target folder ends with a slash");
        check(!job->IndexFile.isEmpty(), "every job has an index path");
        check(job->LogKinds.size() <= 4, "LogKinds has at most four flags");
        check(job->BrowseIt <= 2, "no passing or unknown preview state is loaded");
        check(job->Threads >= 0 && job->Threads <= TDClass::kMaxThreads,
              "the connection count is bounded");
        check(noneOrNotNegative(job->LastStartTime) && noneOrNotNegative(job->DeletedTime),
              "an unset time reads as -1");
        check(!job->Schedule() || job->DownloadPriority() == 5, "a schedule forces priority 5");
    }
    check(result.highestUniID == highest, "the highest UniID is reported");
}

// Only a line that starts with the key counts, and the text is split on '\n' alone.
bool hasPasswordLine(const QByteArray& text) {
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith("Password=")) return true;
    return false;
}

// The temporary folder is made once per process and removed when the process ends. Every run
// writes over the same file, kept in memory under /dev/shm when that exists.
const QString& listPath() {
    static QTemporaryDir folder(QFileInfo::exists(QStringLiteral("/dev/shm"))
                                    ? QStringLiteral("/dev/shm/list_file_fuzzer-XXXXXX")
                                    : QDir::tempPath() +
                                          QStringLiteral("/list_file_fuzzer-XXXXXX"));
    static const QString path = folder.path() + QStringLiteral("/Vantrel.dat");
    return path;
}

}  // namespace
}  // namespace vantrel

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantrel;
    // One fixed context serves every save and encode, so the saved bytes of both readings can be
    // compared.
    const DownloadListFile::SaveContext context{45000, 30};
    // Both files share this store. No Password= line may be written, so a password can only come
    // back through it.
    test::MemorySecretStore secrets;

    DownloadListFile firstFile(secrets);
    const auto first =
        firstFile.read(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    checkJobs(first);
    // The list holds the jobs owned by first, which outlives it.
    TPrjItems firstList;
    for (const auto& job : first.jobs)
        firstList.Add(job.get());
    check(firstFile.save(listPath(), firstList, context), "the list is saved");
    const QByteArray saved = DownloadListFile::encode(firstList, context);
    check(!hasPasswordLine(saved), "no password is written");

    DownloadListFile secondFile(secrets);
    const auto second = secondFile.load(listPath());
    check(second.status == DownloadListFile::LoadResult::Status::kLoaded, "the saved list loads");
    check(second.skippedObjects == 0 && !second.needsSave && second.warnings.isEmpty(),
          "a saved list reads without a complaint");
    checkJobs(second);

    // These are the jobs the save must keep. A deleted job goes once keepInTrashDays or more have
    // passed since DeletedTime: with now at 100 and 30 days kept, a job deleted at 80 stays and
    // one deleted at 60 goes.
    std::vector<const TDClass*> kept;
    for (const auto& job : first.jobs)
        if (!(job->Deleted && context.now - job->DeletedTime >= context.keepInTrashDays))
            kept.push_back(job.get());
    check(second.jobs.size() == kept.size(), "every saved job reads back");
    TPrjItems secondList;
    for (size_t i = 0; i < kept.size(); ++i) {
        check(second.jobs[i]->UniID == kept[i]->UniID, "the jobs keep their order and numbers");
        check(second.jobs[i]->Password == kept[i]->Password, "the password comes back");
        secondList.Add(second.jobs[i].get());
    }
    // Saving what was read back must give exactly the bytes saved the first time.
    check(DownloadListFile::encode(secondList, context) == saved, "the saved text is stable");
    return 0;
}
