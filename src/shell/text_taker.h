#pragma once

#include <QString>

#include "capture/text_links.h"

namespace vantrel {

class DownloadManager;
class LinkAdder;
class UserInterface;

// Takes the links of a copied, pasted or dropped text, of a page a download turned out to
// be, or of an imported file into the add path (AddFromText): one link is added at once, more
// are offered together.
class TextTaker {
public:
    TextTaker(LinkAdder& adder, DownloadManager& manager, UserInterface& ui);

    struct Options {
        QString referer;
        int sourceKind = kSourceTextToScan;
        // Links whose address is already a download are left out.
        bool skipExisting = false;
        // In the window that offers several links, all are chosen at first; otherwise
        // those whose type passes the file-type filter.
        bool allSelected = true;
        // Only links whose type passes the file-type filter are taken at all.
        bool filterTypes = false;
        bool apostrophesInAddresses = false;
        bool networkOnly = false;
    };
    // True when links were queued.
    bool AddFromText(const QString& text, const Options& options);
    // Links found elsewhere (an imported file), queued the same way.
    bool addLinks(QList<TakenLink> links, bool skipExisting, bool allSelected);

private:
    LinkAdder& adder_;
    DownloadManager& manager_;
    UserInterface& ui_;
};

}  // namespace vantrel
