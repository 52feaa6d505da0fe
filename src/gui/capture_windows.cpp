/*
 * Wires the clipboard monitor and the drop box to the core's add path. The monitor reads the
 * system clipboard through SystemClipboard, and its hooks supply the settings, the stored digest,
 * the add-window state and the taking of text, which goes to the text taker's AddFromText.
 * showDropBox creates the drop box on first use and records its type in the settings; hiding and
 * toggling switch between DropBoxType and the remembered ActualDropBoxType. Every settings change
 * here goes through changeSettings, which copies the current record, edits the copy and publishes
 * it.
 */
#include "gui/capture_windows.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include "capture/drop_payload.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "gui/drop_box.h"
#include "shell/app_controller.h"
#include "shell/hand_off_receiver.h"
#include "shell/text_taker.h"

namespace vantrel {

// The desktop's clipboard (never the selection that a mouse selection fills). A password
// manager marks what must not be kept with the KDE hint.
class CaptureWindows::SystemClipboard : public ClipboardMonitor::Clipboard {
public:
    // Nothing is returned when the clipboard has no data; text marked secret is reported as
    // offered, but its text is never read.
    std::optional<ClipboardMonitor::Contents> read() override {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data) return std::nullopt;
        ClipboardMonitor::Contents contents;
        contents.offersText = data->hasText();
        contents.markedSecret = data->hasFormat(QStringLiteral("x-kde-passwordManagerHint"));
        if (contents.offersText && !contents.markedSecret) contents.text = data->text();
        return contents;
    }
};

// systemClipboard_ is built before monitor_ takes a reference to it, and because monitor_ is
// declared later it is also destroyed first.
CaptureWindows::CaptureWindows(AppController& core, QObject* parent)
    : QObject(parent), core_(core), systemClipboard_(std::make_unique<SystemClipboard>()) {
    // Each hook reads CurrentSettings() when called, so changed settings apply without restarting
    // the monitor.
    monitor_ = std::make_unique<ClipboardMonitor>(
        *systemClipboard_,
        ClipboardMonitor::Hooks{
            .monitorOn = [] { return CurrentSettings()->Clipboard; },
            .lastSeen = [] { return CurrentSettings()->LastClpUrl; },
            .storeLastSeen =
                [this](const QString& digest) { core_.storeLastClipboardDigest(digest); },
            .addWindowOpen = [this] { return addWindowOpen && addWindowOpen(); },
            .take =
                [this](const QString& text) {
                    // Clipboard text is added with all links selected, type filtering on and
                    // apostrophes allowed in addresses; skipping existing items follows the
                    // setting.
                    return core_.textTaker().AddFromText(
                        text, {.skipExisting = CurrentSettings()->ClpBrdSkipExisting,
                               .allSelected = true,
                               .filterTypes = true,
                               .apostrophesInAddresses = true});
                },
        },
        this);
    // Each text the monitor takes becomes the hand-off receiver's last clipboard address.
    connect(monitor_.get(), &ClipboardMonitor::lastTakenTextChanged, this,
            [this](const QString& text) { core_.handOff().setLastClipboardAddress(text); });
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this,
            [this](QClipboard::Mode mode) {
                // Only changes to the Clipboard mode count; changes to the selection or find
                // buffer are ignored.
                if (mode == QClipboard::Clipboard) monitor_->changed();
            });
    // Where the desktop tells a program of the clipboard only while it has the focus.
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) monitor_->windowActivated();
            });
}

CaptureWindows::~CaptureWindows() {
    // The drop box has no parent, so it is deleted here; the QPointer is null once the box has
    // faded out and deleted itself, and deleting null does nothing.
    delete dropBox_;
}

void CaptureWindows::start() {
    monitor_->start();
    // The box appears at start only when the stored type is not kNone.
    if (const int type = CurrentSettings()->DropBoxType; type != TdlgDropBox::kNone)
        showDropBox(type);
}

TdlgDropBox* CaptureWindows::dropBox() const {
    return dropBox_;
}

void CaptureWindows::noteOwnCopy(const QString& text) {
    monitor_->noteOwnCopy(text);
}

void CaptureWindows::takeDrop(const DropPayload& payload) {
    // A mail address is never added as a download.
    if (payload.isMailAddress()) {
        // One address for the mail program, opened as a URL: never a command line.
        const QUrl address(payload.text.trimmed(), QUrl::StrictMode);
        // StrictMode parsing and the mailto scheme check keep any other URL from being opened.
        if (address.isValid() &&
            address.scheme().compare(QLatin1StringView("mailto"), Qt::CaseInsensitive) == 0)
            QDesktopServices::openUrl(address);
        return;
    }
    // Other drops keep their referer and source kind.
    core_.textTaker().AddFromText(
        payload.text,
        {.referer = payload.referer, .sourceKind = payload.sourceKind, .allSelected = true});
}

void CaptureWindows::changeSettings(const std::function<void(TDataRec&)>& change) {
    // The record is copied, edited and published whole, so a holder of the previous shared pointer
    // still sees the old record, which is const.
    TDataRec settings = *CurrentSettings();
    change(settings);
    PublishSettings(std::move(settings));
}

void CaptureWindows::showDropBox(int type) {
    // The first call creates and connects the box; later calls only change its type.
    if (!dropBox_) {
        dropBox_ = new TdlgDropBox;
        connect(dropBox_, &TdlgDropBox::dropped, this, &CaptureWindows::takeDrop);
        connect(dropBox_, &TdlgDropBox::command, this, &CaptureWindows::dropBoxCommand);
        // A type chosen in the box goes back through showDropBox, so the setting is stored as
        // well.
        connect(dropBox_, &TdlgDropBox::typeChosen, this,
                [this](int chosen) { showDropBox(chosen); });
        connect(dropBox_, &TdlgDropBox::transparencyChosen, this, [this](int percent) {
            changeSettings([percent](TDataRec& s) { s.DropBoxDiaphaneity = percent; });
        });
        // After fading out, the box deletes itself and the QPointer clears, so the next show
        // builds a new one.
        connect(dropBox_, &TdlgDropBox::fadedOut, dropBox_, &QObject::deleteLater);
        dropBox_->setTransparency(CurrentSettings()->DropBoxDiaphaneity);
        // Where the program places its own windows, the box starts 160 pixels left of the right
        // edge and 40 below the top of the primary screen's free area, kept on screen for the
        // type's size.
        if (!TdlgDropBox::windowSystemPlacesWindows()) {
            const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            dropBox_->move(TdlgDropBox::keptOnScreen(screen.topRight() - QPoint(160, -40),
                                                     TdlgDropBox::sizeOfType(type), screen));
        }
        dropBox_->setType(type);
        dropBox_->fadeIn();
    } else {
        dropBox_->setType(type);
    }
    // The type is stored whether the box is new or already shown.
    changeSettings([type](TDataRec& s) { s.DropBoxType = quint8(type); });
}

void CaptureWindows::hideDropBox() {
    // Fading out ends in deleteLater through fadedOut, so a hidden box is not kept.
    if (dropBox_) dropBox_->fadeOut();
    changeSettings([](TDataRec& s) {
        // The shown type is saved in ActualDropBoxType before DropBoxType becomes kNone, so
        // toggling brings back the same type; hiding a second time keeps the first saved type.
        if (s.DropBoxType != TdlgDropBox::kNone) s.ActualDropBoxType = s.DropBoxType;
        s.DropBoxType = TdlgDropBox::kNone;
    });
}

void CaptureWindows::toggleDropBox() {
    const std::shared_ptr<const TDataRec> settings = CurrentSettings();
    // A shown box is hidden; otherwise the remembered type returns, or kDynamic when none was
    // remembered.
    if (settings->DropBoxType != TdlgDropBox::kNone) return hideDropBox();
    const int kept = settings->ActualDropBoxType;
    showDropBox(kept != TdlgDropBox::kNone ? kept : int(TdlgDropBox::kDynamic));
}

void CaptureWindows::dropBoxCommand(int command) {
    switch (command) {
        case TdlgDropBox::kHideBox:
            hideDropBox();
            return;
        case TdlgDropBox::kToggleClipboard:
            changeSettings([](TDataRec& s) { s.Clipboard = !s.Clipboard; });
            // The toggled setting is copied into the box's state so that its menu shows it.
            if (dropBox_) {
                TdlgDropBox::State state = dropBox_->state();
                state.monitorClipboard = CurrentSettings()->Clipboard;
                dropBox_->setState(state);
            }
            return;
        case TdlgDropBox::kExit:
            // The window's Exit stops the downloads and saves them before the program ends.
            if (mainWindowCommand) return mainWindowCommand(command);
            // Without a main window, the program quits directly.
            QApplication::quit();
            return;
        default:
            // Other commands need the main window; until one exists, they are only logged.
            if (mainWindowCommand)
                mainWindowCommand(command);
            else
                WriteProgramLog(
                    QStringLiteral("Drop box command %1 has no window yet").arg(command));
    }
}

}  // namespace vantrel
