/*
 * Lists the five sound events with their files and lets the user play a row through the shared
 * `SoundPlayer` or pick a new file for it. The constructor splits the `Sounds` string into one row
 * per event, and `sounds()` joins the second column back in the same order. Picking a file runs
 * without blocking, in this order: `browse` sets `media_` and the start path, `askForFile` opens a
 * self-deleting file dialog, and `fileChosen` either stores the file or shows an error box whose
 * closing calls `askForFile` again. `media_` is written only by `browse`, so `browse` must run
 * before either of the other two.
 */
#include "gui/sounds_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/message_table.h"
#include "gui/sound_player.h"
#include "gui/theme_icons.h"
#include "shell/identity.h"

namespace vantrel {

namespace {

// The rows' texts, in event order.
constexpr int kRowMessages[SoundFiles::kEventCount] = {274, 275, 276, 277, 278};

}  // namespace

// `player_` is a reference, so the player is not owned here and must outlive the dialog.
TdlgSounds::TdlgSounds(const QString& sounds, SoundPlayer& player, QWidget* parent)
    : QDialog(parent),
      player_(player),
      list_(new QTreeWidget(this)),
      play_(new QPushButton(tr("&Play"), this)),
      browse_(new QPushButton(tr("&Browse"), this)) {
    setObjectName(QStringLiteral("dlgSounds"));
    setWindowTitle(tr("Sounds setup"));
    list_->setObjectName(QStringLiteral("lvSounds"));
    play_->setObjectName(QStringLiteral("btnPlay"));
    browse_->setObjectName(QStringLiteral("btnBrowse"));
    play_->setIcon(ThemeIcons::named({"media-playback-start"}, QStyle::SP_MediaPlay));
    browse_->setIcon(ThemeIcons::named({"document-open"}, QStyle::SP_DialogOpenButton));

    list_->setHeaderLabels({tr("Event"), tr("Sound file")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row i is created for entry i in event order; `sounds()` and `selectedRow()` rely on row
    // indices being event indices.
    const SoundFiles::Entries entries = SoundFiles::splitSounds(sounds);
    for (int i = 0; i < SoundFiles::kEventCount; ++i)
        new QTreeWidgetItem(list_, {Msg(kRowMessages[i]), entries[i]});
    // The designed widths, 200 and 250 pixels, in the font's terms.
    const int unit = fontMetrics().averageCharWidth();
    // Column 0 gets at least 28 average characters, or its contents plus 3 characters if that is
    // wider. For example, with unit 7 and contents of 150 pixels, max(196, 171) gives 196.
    list_->resizeColumnToContents(0);
    list_->header()->resizeSection(0, std::max(unit * 28, list_->columnWidth(0) + unit * 3));
    list_->header()->setStretchLastSection(true);
    list_->setMinimumWidth(unit * 64);
    // Leaves room for one row more than the events (6 rows for 5), plus the header and both frame
    // edges, so every row shows without scrolling.
    list_->setMinimumHeight(list_->sizeHintForRow(0) * (SoundFiles::kEventCount + 1) +
                            list_->header()->sizeHint().height() + 2 * list_->frameWidth());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(play_);
    rowButtons->addWidget(browse_);
    rowButtons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(rowButtons);
    layout->addSpacing(unit);
    layout->addWidget(buttons);

    // Play starts disabled because nothing is selected yet; the lambda below keeps it in step with
    // the selection.
    play_->setEnabled(false);
    connect(list_, &QTreeWidget::itemSelectionChanged, this,
            [this] { play_->setEnabled(selectedRow() >= 0); });
    connect(play_, &QPushButton::clicked, this, &TdlgSounds::playSelected);
    connect(browse_, &QPushButton::clicked, this, &TdlgSounds::browse);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &TdlgSounds::browse);
}

// Reads column 1 of rows 0 to kEventCount-1, which the constructor always creates, so an untouched
// row returns its entry unchanged.
QString TdlgSounds::sounds() const {
    SoundFiles::Entries entries;
    for (int i = 0; i < SoundFiles::kEventCount; ++i)
        entries[i] = list_->topLevelItem(i)->text(1);
    return SoundFiles::joinSounds(entries);
}

// The first candidate that exists as a directory wins. `browse` and `fileChosen` append bare file
// names to it directly, so it is expected to end in "/".
QString TdlgSounds::mediaFolder() {
    for (const QString& folder : SoundFiles::xdgSoundFolders())
        if (QFileInfo(folder).isDir()) return folder;
    return {};
}

// -1 when nothing is selected. Single selection means there is at most one item, and its top-level
// index is the event number.
int TdlgSounds::selectedRow() const {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? -1 : list_->indexOfTopLevelItem(selected.first());
}

void TdlgSounds::playSelected() {
    const int row = selectedRow();
    if (row < 0) return;
    // An empty row plays what the stored list lends it: the last entry.
    player_.play(-1, list_->topLevelItem(row)->text(1));
}

// Re-reads the media folder on each call, so a folder created since the last browse is found. With
// no selection, the first row is made current, and the following line then reads that row as the
// selection.
void TdlgSounds::browse() {
    media_ = mediaFolder();
    if (selectedRow() < 0) list_->setCurrentItem(list_->topLevelItem(0));
    const QString file = list_->topLevelItem(selectedRow())->text(1);
    // A path with "/" or an empty entry is used as it is. A bare name such as "ding.wav" is
    // prefixed with `media_`; if `media_` is empty it stays bare.
    askForFile(file.contains(u'/') || file.isEmpty() ? file : media_ + file);
}

void TdlgSounds::askForFile(const QString& start) {
    auto* dialog =
        new QFileDialog(this, tr("Sound file"), start,
                        tr("Sounds (*.wav *.oga *.ogg *.flac *.mp3 *.opus);;All files (*)"));
    dialog->setObjectName(QStringLiteral("dlgOpenSound"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // AnyFile lets a name that does not exist be accepted, which is why `fileChosen` checks the
    // file and can show the error box.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    // An empty row has no start path, so the dialog opens in the media folder when there is one.
    if (start.isEmpty() && !media_.isEmpty()) dialog->setDirectory(media_);
    connect(dialog, &QFileDialog::fileSelected, this, &TdlgSounds::fileChosen);
    dialog->open();
}

void TdlgSounds::fileChosen(const QString& chosen) {
    // A bare name is resolved against `media_`, the same way `browse` builds its start path.
    const QString file = chosen.contains(u'/') ? chosen : media_ + chosen;
    if (QFileInfo(file).isFile()) {
        list_->topLevelItem(selectedRow())->setText(1, file);
        return;
    }
    auto* box = new QMessageBox(QMessageBox::Critical, Identity::productName(), Msg(6),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("dlgNoSuchFile"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The file dialog reopens at the rejected path. The loop ends only when an existing file is
    // chosen or the file dialog is cancelled, since Cancel emits no `fileSelected`.
    connect(box, &QDialog::finished, this, [this, file] { askForFile(file); });
    box->open();
}

}  // namespace vantrel
