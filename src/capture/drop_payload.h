#pragma once

#include <QMetaType>
#include <QString>

class QMimeData;

namespace vantrel {

// What a drag offers the drop box or the main window, read the same way for both: a link or
// plain text is a single address (source kind bit 0), HTML is a text to scan for links (bit 1).
struct DropPayload {
    int sourceKind = 0;  // SourceKind bits; 0: nothing to take
    QString text;
    // The page the dragged HTML came from, when the browser says (its links' base).
    QString referer;

    enum class Effect { kNone, kLink, kCopy };
    Effect effect() const {
        return (sourceKind & 2) ? Effect::kCopy : (sourceKind & 1) ? Effect::kLink : Effect::kNone;
    }
    // A dropped "mailto:" address goes to the mail program, not to the downloads.
    bool isMailAddress() const;

    // The kinds a drag offers (while it enters and moves).
    static int kindsOf(const QMimeData& data);
    // What a drop gives: the HTML when there is some, else the link or the text.
    static DropPayload read(const QMimeData& data);
};

}  // namespace vantrel

Q_DECLARE_METATYPE(vantrel::DropPayload)
