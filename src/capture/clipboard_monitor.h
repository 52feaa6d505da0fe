#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace vantrel {

// Watches the clipboard for addresses the user copies and offers each new one once. The
// clipboard itself is the window system's: the GUI reads it through `Clipboard` and calls
// changed() when it changes (and windowActivated() when the program's window gets the focus,
// since some desktops tell a program of changes only while it has the focus).
//
// A change is checked 100 ms later, so a burst of changes is read once. The first check
// after start-up only remembers what the clipboard holds: whatever was there before the
// program started is not offered. The text last seen is remembered as its SHA-256 digest
// (setting LastClpUrl), never as the text: a copied address may carry a password.
class ClipboardMonitor : public QObject {
    Q_OBJECT

public:
    // What the clipboard holds right now.
    struct Contents {
        bool offersText = false;
        // A password manager marked the contents as secret: never read nor offered.
        bool markedSecret = false;
        QString text;
    };
    class Clipboard {
    public:
        virtual ~Clipboard() = default;
        // nullopt when the clipboard cannot be read now.
        virtual std::optional<Contents> read() = 0;
    };

    struct Hooks {
        // Setting Clipboard: whether copied addresses are taken at all.
        std::function<bool()> monitorOn;
        // Setting LastClpUrl, and storing a new value of it at once.
        std::function<QString()> lastSeen;
        std::function<void(const QString& digest)> storeLastSeen;
        // A window in which a new download waits for the user: an address is then kept
        // for later rather than taken.
        std::function<bool()> addWindowOpen;
        // Takes a copied text (AddFromText): true when links were queued.
        std::function<bool(const QString& text)> take;
    };

    ClipboardMonitor(Clipboard& clipboard, Hooks hooks, QObject* parent = nullptr);

    // The first check after start-up (no change may come before the user copies).
    void start();
    // The clipboard changed.
    void changed();
    // The program's window got the focus: the clipboard is checked by the same rules, so an
    // address copied meanwhile in another program is offered once.
    void windowActivated();
    // The program itself put `text` on the clipboard (a copied address): not offered back.
    void noteOwnCopy(const QString& text);

    bool pasteAvailable() const { return pasteAvailable_; }
    // The text taken last, or put there by the program (the browser asks about it).
    const QString& lastTakenText() const { return lastTaken_; }

    // The timer's check, also called directly by tests.
    void check();

    static QString digestOf(const QString& text);

signals:
    void pasteAvailableChanged(bool available);
    void lastTakenTextChanged(const QString& text);

private:
    void takePending();
    bool seenBefore(const QString& text) const;
    void setPasteAvailable(bool available);
    void remember(const QString& text);

    static constexpr int kFirstCheckInterval = 101;
    static constexpr int kCheckInterval = 100;

    Clipboard& clipboard_;
    Hooks hooks_;
    QTimer timer_;
    bool pasteAvailable_ = false;
    QString pending_;
    QString lastTaken_;
};

}  // namespace vantrel
