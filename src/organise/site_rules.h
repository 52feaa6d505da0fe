#pragma once

#include <QString>
#include <limits>

namespace vantrel {

class CategoryList;
class SiteTable;
class TDClass;
class TPrjItems;

// What the site manager does to downloads: a matching site's login, folder and connection
// limit go into a new job, and the limit holds for all running jobs of the site together.
class SiteRules {
public:
    static constexpr int kNoLimit = std::numeric_limits<int>::max();

    // Both must outlive this object.
    SiteRules(const SiteTable& sites, const CategoryList& categories);

    // Gives the job its site number and, when a site matches its address (or `address` when
    // given), the site's login, folder (its own, or its category's: the default folder when
    // that category is gone) and connection count; SMChanged marks what changed. With
    // `keepFolder` (the add names its folder, or a batch applies the first download's
    // properties) the category is set but the folder stays. Returns whether a site matched.
    bool ApplySite(TDClass& job, const QString& address = {}, bool keepFolder = false) const;

    struct StartVerdict {
        bool allowed = true;
        bool threadsLowered = false;
    };
    // Before a job starts: refused when the site's limit is used up by its other running
    // jobs, else the job's Threads lowered to what is left. A job of the site that has not had
    // its first answer yet counts with all the connections it will open, so jobs started
    // together cannot pass the limit between them. The job logs what happened.
    StartVerdict StartCheck(TDClass& job, const TPrjItems& jobs) const;

    // The connections the site of `address` has left; kNoLimit when it has no limit.
    int FreeConnections(const QString& address, const TPrjItems& jobs,
                        const TDClass* except = nullptr) const;

private:
    int connectionsInUse(int siteID, const TPrjItems& jobs, const TDClass* except) const;

    const SiteTable& sites_;
    const CategoryList& categories_;
};

}  // namespace vantrel
