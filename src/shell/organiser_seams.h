#pragma once

#include "shell/add_routine_seams.h"

namespace vantrel {

class Organiser;
class TPrjItems;
class UserInterface;

// The add routine's history, categories and site manager: the history question before an
// address is added again, the entry of every added job, the category and folder a new job is
// filed into, the site's login, folder and connection count, and the site's limit when a job
// starts.
class OrganiserSeams : public AddRoutineSeams {
public:
    // Both must outlive this object.
    OrganiserSeams(Organiser& organiser, UserInterface& ui);
    // The downloads whose connections count against a site's limit (the download manager's
    // list, made after this object); none are counted until this is called.
    void countConnectionsAmong(const TPrjItems& jobs) { jobs_ = &jobs; }

    void checkHistory(const QString& address, std::function<void(HistoryAnswer)> answer) override;
    void recordInHistory(TDClass& job) override;
    void fileIntoCategory(TDClass& job, bool keepFolder) override;
    void applySiteSettings(TDClass& job, bool keepFolder) override;
    bool siteAllowsStart(TDClass& job) override;

private:
    Organiser& organiser_;
    const TPrjItems* jobs_ = nullptr;
    UserInterface& ui_;
};

}  // namespace vantrel
