#pragma once

#include "shell/add_routine_seams.h"

namespace vantrel {

class DownloadManager;
class Organiser;
class UserInterface;

// The add routine's history, categories and site manager: the history question before an
// address is added again, the entry of every added job, the category and folder a new job is
// filed into, the site's login, folder and connection count, and the site's limit when a job
// starts.
class OrganiserSeams : public AddRoutineSeams {
public:
    // All three must outlive this object.
    OrganiserSeams(Organiser& organiser, DownloadManager& downloads, UserInterface& ui);

    void checkHistory(const QString& address, std::function<void(HistoryAnswer)> answer) override;
    void recordInHistory(TDClass& job) override;
    void fileIntoCategory(TDClass& job, bool keepFolder) override;
    void applySiteSettings(TDClass& job, bool keepFolder) override;
    bool startAllowed(TDClass& job) override;

private:
    Organiser& organiser_;
    DownloadManager& downloads_;
    UserInterface& ui_;
};

}  // namespace vantrel
