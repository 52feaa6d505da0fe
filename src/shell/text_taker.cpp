/*
 * Feeds links found in text to the link adder. AddFromText scans the text with linksOfText,
 * optionally through the file-type filter built from the current settings, and passes the result
 * to addLinks. addLinks can drop addresses that are already downloads, queues the rest with the
 * adder and starts either the single-add step or the several-links step.
 */
#include "shell/text_taker.h"

#include <QSet>

#include "capture/file_type_filter.h"
#include "common/settings_record.h"
#include "engine/download_job.h"
#include "shell/download_manager.h"
#include "shell/link_adder.h"
#include "shell/user_interface.h"

namespace vantrel {

TextTaker::TextTaker(LinkAdder& adder, DownloadManager& manager, UserInterface& ui)
    : adder_(adder), manager_(manager), ui_(ui) {}

bool TextTaker::AddFromText(const QString& text, const Options& options) {
    // The filter is rebuilt on every call so it follows the current settings. It is passed only
    // when filterTypes is set, and it lives only until this statement ends.
    const FileTypeFilter filter = FileTypeFilter::fromSettings(*CurrentSettings());
    return addLinks(linksOfText({.text = text,
                                 .referer = options.referer,
                                 .sourceKind = options.sourceKind,
                                 .filter = options.filterTypes ? &filter : nullptr,
                                 .apostrophesInAddresses = options.apostrophesInAddresses,
                                 .networkOnly = options.networkOnly}),
                    options.skipExisting, options.allSelected);
}

bool TextTaker::addLinks(QList<TakenLink> links, bool skipExisting, bool allSelected) {
    if (skipExisting) {
        QSet<QString> existing;
        const TPrjItems& jobs = manager_.jobs();
        for (int i = 0; i < jobs.Count(); ++i)
            if (!jobs.Get(i)->Deleted) existing.insert(jobs.Get(i)->URL().toLower());
        links.removeIf(
            [&](const TakenLink& link) { return existing.contains(link.address.toLower()); });
    }
    // False when nothing is left to queue: the text had no links, or all of them were already
    // downloads.
    if (links.isEmpty()) return false;
    for (const TakenLink& link : links)
        adder_.appendLink({link.address, link.comment, link.referer});
    const auto settings = CurrentSettings();
    if (!(settings->AutoAdd && settings->AutoAddMode == 0)) ui_.activateMainWindow();
    // A single link goes straight to the next add step. Several links go to the step that offers
    // them together, with allSelected deciding what is chosen at first.
    if (links.size() == 1)
        adder_.postAddNext();
    else
        adder_.postParseAddAll(allSelected);
    return true;
}

}  // namespace vantrel
