/*
 * Answers the add routine's questions about history, categories and site rules by passing them to
 * the organiser's parts, and the repeat-address question to the user interface. siteAllowsStart
 * counts connections among the list set by countConnectionsAmong, or among none before that call.
 */
#include "shell/organiser_seams.h"

#include "engine/download_job.h"
#include "organise/category.h"
#include "organise/category_list.h"
#include "organise/download_history.h"
#include "organise/organiser.h"
#include "organise/site_rules.h"
#include "shell/confirmations.h"
#include "shell/download_manager.h"
#include "shell/user_interface.h"

namespace vantrel {

OrganiserSeams::OrganiserSeams(Organiser& organiser, UserInterface& ui)
    : organiser_(organiser), ui_(ui) {}

void OrganiserSeams::checkHistory(const QString& address,
                                  std::function<void(HistoryAnswer)> answer) {
    // A remembered answer adds or drops without looking.
    if (const std::optional<bool> known = Confirmations::remembered(kAddExistsInHistory))
        return answer(*known ? HistoryAnswer::kAdd : HistoryAnswer::kDrop);
    // With no earlier entry for the address, the job is added without asking. Otherwise the
    // interface asks and calls answer itself.
    const QList<THistoryRecord> entries = organiser_.history().FindForAddress(address);
    if (entries.isEmpty()) return answer(HistoryAnswer::kAdd);
    ui_.askAddAgain(address, entries, std::move(answer));
}

void OrganiserSeams::recordInHistory(TDClass& job) {
    organiser_.history().Add(job);
}

void OrganiserSeams::fileIntoCategory(TDClass& job, bool keepFolder) {
    const CategoryList& categories = organiser_.categories();
    // A category the user picked is kept; otherwise the file name chooses it. The folder follows
    // the category unless keepFolder is set.
    if (!job.flCategorySelected) job.Category = categories.CategoryForFileName(job.FName).CatID;
    if (!keepFolder) job.FFolder = categories.FolderOfID(job.Category);
}

void OrganiserSeams::applySiteSettings(TDClass& job, bool keepFolder) {
    organiser_.siteRules().ApplySite(job, {}, keepFolder);
}

bool OrganiserSeams::siteAllowsStart(TDClass& job) {
    // An empty list is used until countConnectionsAmong is called.
    static const TPrjItems kNone;
    return organiser_.siteRules().StartCheck(job, jobs_ ? *jobs_ : kNone).allowed;
}

}  // namespace vantrel
