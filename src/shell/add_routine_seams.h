#pragma once

#include <QList>
#include <QString>

#include "shell/project_data.h"

namespace vantrel {

class TDClass;

// What adding a link needs from other subsystems: the file-type filter and the link extractor
// (the capture subsystem's), and the history, the categories, the site manager and the
// dial-up connection, which are not built yet. Each default of those does nothing: it finds
// nothing in the history, leaves the template's folder, limits no site. The subsystem that
// arrives overrides its part; tests may override any.
class AddRoutineSeams {
public:
    virtual ~AddRoutineSeams() = default;

    // File-type filter: whether the link's type is wanted (AcceptFileTypes, AcceptingTypes,
    // IgnoringTypes).
    virtual bool passesFileTypeFilter(const QString& address);

    // History: whether the address may be added (an address added before may be refused).
    virtual bool historyAllowsAdd(const QString& /*address*/) { return true; }
    virtual void recordInHistory(TDClass& /*job*/) {}

    // Categories: give the job its category and that category's folder.
    virtual void fileIntoCategory(TDClass& /*job*/) {}
    // Site manager: per-site login, folder and connection limit.
    virtual void applySiteSettings(TDClass& /*job*/) {}
    // Site manager: whether the site's connection limit lets the job start now.
    virtual bool siteAllowsStart(TDClass& /*job*/) { return true; }

    // Dial-up: whether the network connection is up for the file-information probe.
    virtual bool connectionIsUp() { return true; }

    // Link extraction: the links of an HTML text, relative ones resolved against `base`.
    virtual QList<PendingLink> extractLinks(const QString& text, const QString& base);
};

}  // namespace vantrel
