/*
 * Debounces clipboard changes through a single-shot timer and offers each newly copied address
 * once through the Hooks. changed and windowActivated restart the timer, and check reads the
 * clipboard. The timer's interval tells the first check after start-up from later ones: it is 101
 * ms until check has run and 100 ms afterwards. A new address is stored in pending_ and, unless an
 * add window is open, taken by takePending on a later turn of the event loop. The last-seen
 * setting holds a SHA-256 hex digest, and a plain-text value stored earlier is still recognised.
 */
#include "capture/clipboard_monitor.h"

#include <QCryptographicHash>

#include "capture/text_links.h"
#include "common/program_log.h"

namespace vantrel {

namespace {

bool isLetterOrDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
           u >= 0xC0;
}

// A SHA-256 digest in lower-case hex is exactly 64 characters; anything else is treated as a
// stored plain text.
bool isDigest(const QString& value) {
    if (value.size() != 64) return false;
    for (QChar c : value)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

}  // namespace

ClipboardMonitor::ClipboardMonitor(Clipboard& clipboard, Hooks hooks, QObject* parent)
    : QObject(parent), clipboard_(clipboard), hooks_(std::move(hooks)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kFirstCheckInterval);
    connect(&timer_, &QTimer::timeout, this, &ClipboardMonitor::check);
}

QString ClipboardMonitor::digestOf(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

void ClipboardMonitor::start() {
    // A value stored by an older version is the text itself: keep only its digest.
    const QString stored = hooks_.lastSeen();
    if (!stored.isEmpty() && !isDigest(stored)) hooks_.storeLastSeen(digestOf(stored));
    changed();
}

void ClipboardMonitor::changed() {
    const std::optional<Contents> contents = clipboard_.read();
    if (!contents) {
        WriteProgramLog(QStringLiteral("Cannot open clipboard error."));
        return;
    }
    // Each readable change restarts the single-shot timer, so three changes within 100 ms lead to
    // a single check.
    if (contents->offersText && !contents->markedSecret) {
        setPasteAvailable(true);
        timer_.start();
        return;
    }
    setPasteAvailable(false);
    // The first check after start-up must run whatever the clipboard holds.
    if (timer_.interval() == kFirstCheckInterval) timer_.start();
}

void ClipboardMonitor::windowActivated() {
    if (timer_.interval() != kFirstCheckInterval) changed();
}

void ClipboardMonitor::check() {
    timer_.stop();
    const bool firstCheck = timer_.interval() == kFirstCheckInterval;
    timer_.setInterval(kCheckInterval);
    const std::optional<Contents> contents = clipboard_.read();
    if (!contents || !contents->offersText || contents->markedSecret) return;
    const QString& text = contents->text;
    if (!beginsWithAddress(text) || !hooks_.monitorOn() || seenBefore(text)) return;
    if (firstCheck) {
        hooks_.storeLastSeen(digestOf(text));
        return;
    }
    pending_ = text;
    // While an add window is open, the text stays in pending_ and nothing is queued.
    if (!hooks_.addWindowOpen())
        QMetaObject::invokeMethod(this, &ClipboardMonitor::takePending, Qt::QueuedConnection);
}

void ClipboardMonitor::takePending() {
    QString text = pending_;
    qsizetype first = 0;
    while (first < text.size() && !isLetterOrDigit(text[first]))
        ++first;
    text.remove(0, first);
    hooks_.storeLastSeen(digestOf(text));
    // The text remembered as last taken is the clipboard text exactly as copied, including any
    // leading characters.
    if (hooks_.take(text)) remember(pending_);
}

void ClipboardMonitor::noteOwnCopy(const QString& text) {
    hooks_.storeLastSeen(digestOf(text));
    remember(text);
}

bool ClipboardMonitor::seenBefore(const QString& text) const {
    const QString last = hooks_.lastSeen();
    return last == digestOf(text) || (!isDigest(last) && last == text);
}

void ClipboardMonitor::setPasteAvailable(bool available) {
    if (available == pasteAvailable_) return;
    pasteAvailable_ = available;
    emit pasteAvailableChanged(available);
}

void ClipboardMonitor::remember(const QString& text) {
    lastTaken_ = text;
    emit lastTakenTextChanged(text);
}

}  // namespace vantrel
