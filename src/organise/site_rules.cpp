/*
 * Applies the site table to download jobs. ApplySite copies a matching site's login, folder or
 * category, and thread count into a job. StartCheck and FreeConnections weigh a site's connection
 * limit against the connections that its other running jobs hold, as connectionsInUse counts them.
 * Sites are found through the site table's in-memory keys. Of these calls, only ApplySite reads a
 * full row.
 */
#include "organise/site_rules.h"

#include <algorithm>

#include "engine/download_job.h"
#include "engine/job_list.h"
#include "organise/category_list.h"
#include "organise/site_table.h"

namespace vantrel {

namespace {

// Lines of the job's event log.
void logToJob(TDClass& job, const QString& text) {
    emit job.OnLog(&job, QStringLiteral("FILE"), 1, 0, 3, text);
}

}  // namespace

SiteRules::SiteRules(const SiteTable& sites, const CategoryList& categories)
    : sites_(sites), categories_(categories) {}

bool SiteRules::ApplySite(TDClass& job, const QString& address, bool keepFolder) const {
    // An empty `address` falls back to the job's current address.
    const std::optional<int> id = sites_.findSite(address.isEmpty() ? job.CurrentURL() : address);
    if (!id) return false;
    const std::optional<TSiteRecord> site = sites_.row(*id);
    if (!site) return false;
    job.SiteID = site->id;
    // A blank or whitespace-only username leaves the job's own login untouched.
    if (!site->username.trimmed().isEmpty()) {
        job.UserName = site->username;
        job.Password = site->password;
        job.SMChanged = true;
    }
    // An own-folder site with an empty folder changes nothing here. A category site always sets
    // the category, even when keepFolder keeps the folder.
    if (site->savetype == TSiteRecord::kOwnFolder && !site->folder.isEmpty()) {
        if (!keepFolder) job.FFolder = site->folder;
        job.SMChanged = true;
    } else if (site->savetype == TSiteRecord::kCategorySettings) {
        job.flCategorySelected = true;
        job.Category = site->categoryid;
        if (!keepFolder) job.FFolder = categories_.FolderOfID(site->categoryid);
        job.SMChanged = true;
    }
    if (site->threads > 0) {
        // The site's limit is capped at the job's own maximum of threads.
        job.Threads = std::min(site->threads, TDClass::kMaxThreads);
        job.SMChanged = true;
    }
    return true;
}

int SiteRules::connectionsInUse(int siteID, const TPrjItems& jobs, const TDClass* except) const {
    // Example: a running job of the site that has no first answer yet, with HTTPWrk 1 and Threads
    // 8, counts 8.
    int used = 0;
    for (int i = 0; i < jobs.Count(); ++i) {
        const TDClass* other = jobs.Get(i);
        // The job under check comes in as `except`, so its own connections are not counted against
        // it.
        if (other == except || other->Deleted || !other->Running() || other->SiteID != siteID)
            continue;
        // Before its first answer a job has one connection open but is about to open all.
        used += other->flStarted ? other->HTTPWrk : std::max(other->HTTPWrk, other->Threads);
    }
    return used;
}

SiteRules::StartVerdict SiteRules::StartCheck(TDClass& job, const TPrjItems& jobs) const {
    StartVerdict verdict;
    const std::optional<int> id = sites_.findSite(job.CurrentURL());
    if (!id) {
        // -1 marks that no site matched the address.
        job.SiteID = -1;
        return verdict;
    }
    job.SiteID = *id;
    const int limit = sites_.threadsOf(*id);
    // A limit of 0 or below (the limit is off) lets the job start unchanged.
    if (limit <= 0) return verdict;
    const int free = limit - connectionsInUse(*id, jobs, &job);
    if (free <= 0) {
        logToJob(job, QStringLiteral("The number of connections is limited by Site manager. "
                                     "Cannot start."));
        verdict.allowed = false;
        return verdict;
    }
    // Example: with a limit of 10 and other jobs using 7, free is 3, so a job asking for 8 threads
    // gets 3.
    if (free < job.Threads) {
        job.Threads = free;
        job.SMChanged = true;
        verdict.threadsLowered = true;
        logToJob(job, QStringLiteral("The number of threads changed, because it is limited by "
                                     "Site manager."));
    }
    return verdict;
}

int SiteRules::FreeConnections(const QString& address, const TPrjItems& jobs,
                               const TDClass* except) const {
    const std::optional<int> id = sites_.findSite(address);
    if (!id) return kNoLimit;
    const int limit = sites_.threadsOf(*id);
    if (limit <= 0) return kNoLimit;
    // Clamped at 0, because running jobs can hold more connections than a lowered limit allows.
    return std::max(0, limit - connectionsInUse(*id, jobs, except));
}

}  // namespace vantrel
