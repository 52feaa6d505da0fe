#include "shell/organiser_seams.h"

#include "common/message_table.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "organise/category.h"
#include "organise/category_list.h"
#include "organise/download_history.h"
#include "organise/organiser.h"
#include "organise/site_rules.h"
#include "shell/download_manager.h"
#include "shell/user_interface.h"

namespace vantrel {

namespace {

// The confirmation item of the question whether to add an address of the history again.
constexpr int kAddExistsInHistory = 9;

}  // namespace

OrganiserSeams::OrganiserSeams(Organiser& organiser, DownloadManager& downloads,
                               UserInterface& ui)
    : organiser_(organiser), downloads_(downloads), ui_(ui) {}

void OrganiserSeams::checkHistory(const QString& address,
                                  std::function<void(HistoryAnswer)> answer) {
    // A remembered answer: "1" adds, "2" drops, without looking.
    const QString item = CurrentSettings()->cnfArrayItem[kAddExistsInHistory];
    if (item.startsWith(QLatin1Char('1'))) return answer(HistoryAnswer::kAdd);
    if (item.startsWith(QLatin1Char('2'))) return answer(HistoryAnswer::kDrop);
    const QList<THistoryRecord> entries = organiser_.history().FindForAddress(address);
    if (entries.isEmpty()) return answer(HistoryAnswer::kAdd);
    ui_.askAddAgain(address, entries, std::move(answer));
}

void OrganiserSeams::recordInHistory(TDClass& job) {
    organiser_.history().Add(job);
}

void OrganiserSeams::fileIntoCategory(TDClass& job, bool keepFolder) {
    const CategoryList& categories = organiser_.categories();
    if (!job.flCategorySelected) job.Category = categories.CategoryForFileName(job.FName).CatID;
    if (!keepFolder) job.FFolder = categories.FolderOfID(job.Category);
}

void OrganiserSeams::applySiteSettings(TDClass& job, bool keepFolder) {
    organiser_.siteRules().ApplySite(job, {}, keepFolder);
}

bool OrganiserSeams::startAllowed(TDClass& job) {
    if (organiser_.siteRules().StartCheck(job, downloads_.jobs()).allowed) return true;
    ui_.showMessage(MessageFill(342).s(job.FName).text());
    return false;
}

}  // namespace vantrel
