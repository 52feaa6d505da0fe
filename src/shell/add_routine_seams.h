#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "shell/project_data.h"

namespace vantrel {

class TDClass;

// What adding a link needs from the subsystems around it: the file-type filter and the link
// extractor (the capture subsystem's), the history, the categories, the site manager, the
// pending projects and the dial-up connection. Each default of the others does nothing: it
// finds nothing in the history, leaves the template's folder, limits no site, keeps nothing
// aside. The running program overrides them (OrganiserSeams for the history, the categories
// and the sites); tests may override any.
class AddRoutineSeams {
public:
    virtual ~AddRoutineSeams() = default;

    // File-type filter: whether the link's type is wanted (AcceptFileTypes, AcceptingTypes,
    // IgnoringTypes).
    virtual bool passesFileTypeFilter(const QString& address);

    // History: whether an address that was added before is added again. The answer may come
    // at once or later (after a question to the user), never both.
    virtual void checkHistory(const QString& /*address*/,
                              std::function<void(HistoryAnswer)> answer) {
        answer(HistoryAnswer::kAdd);
    }
    virtual void recordInHistory(TDClass& /*job*/) {}

    // Categories: give the job its category (the one its Category names when
    // flCategorySelected is set, else the one its file name is filed into) and, unless
    // `keepFolder`, that category's folder.
    virtual void fileIntoCategory(TDClass& /*job*/, bool /*keepFolder*/) {}
    // Site manager: per-site login, folder (unless `keepFolder`) and connection count.
    virtual void applySiteSettings(TDClass& /*job*/, bool /*keepFolder*/) {}
    // Site manager: whether the site's connection limit lets the job start now; may lower
    // the job's Threads.
    virtual bool siteAllowsStart(TDClass& /*job*/) { return true; }

    // Queue: keep a link aside as a pending project (the user chose to add it later).
    virtual void keepAside(const PendingLink& /*link*/,
                           const std::optional<TProjectData>& /*data*/) {}

    // Dial-up: whether the network connection is up for the file-information probe.
    virtual bool connectionIsUp() { return true; }

    // Link extraction: the links of an HTML text, relative ones resolved against `base`.
    virtual QList<PendingLink> extractLinks(const QString& text, const QString& base);
};

}  // namespace vantrel
