/*
 * Shows one download's log as a list backed by LogLines, which caps its length by dropping the
 * oldest rows and reports every insert, removal and reset to the view. LogView follows inserts and
 * resets to the last row while tracking is on, searches case-insensitively from a row on, and
 * copies or saves lines with CRLF ends. A fresh pop-up menu is built on each right click; its
 * filter and pause entries write straight into the job's LogKinds, LogThreads and ViewMsg,
 * checking job_ again at each toggle because the QPointer turns null once the job is destroyed.
 */
#include "gui/log_view.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QPainter>
#include <QSaveFile>
#include <QStyledItemDelegate>

#include "common/message_table.h"
#include "engine/download_job.h"
#include "gui/theme_colors.h"

namespace vantrel {

namespace {

// Rows in the colour of their code, merged with the row's background; selected rows keep
// the selection's colour.
class LogLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        if (!(option.state & QStyle::State_Selected)) {
            const QColor color =
                ThemeColors(option.palette).logRow(index.data(Qt::UserRole).toInt());
            // Filling before the base paint puts the text on top; when logRow gives an invalid
            // colour nothing is filled and the usual background shows.
            if (color.isValid()) painter->fillRect(option.rect, color);
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
};

}  // namespace

int LogLines::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant LogLines::data(const QModelIndex& index, int role) const {
    // The row check keeps an index made before lines were dropped from reading past the end;
    // Qt::UserRole carries the code the delegate colours by.
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    if (role == Qt::DisplayRole) return lines_.at(index.row()).text;
    if (role == Qt::UserRole) return lines_.at(index.row()).code;
    return {};
}

QVariant LogLines::headerData(int, Qt::Orientation, int role) const {
    return role == Qt::DisplayRole ? QVariant(tr("Source")) : QVariant();
}

void LogLines::append(const QString& text, int code) {
    // With a limit of 3 and 3 lines, drop is 1, row 0 goes and the new line lands at row 2; after
    // setLimit lowered the limit to 2 with 5 lines kept, drop is 4 and one old line stays beside
    // the new one.
    if (lines_.size() >= limit_) {
        const int drop = static_cast<int>(lines_.size()) - limit_ + 1;
        beginRemoveRows({}, 0, drop - 1);
        lines_.remove(0, drop);
        endRemoveRows();
    }
    const int row = static_cast<int>(lines_.size());
    beginInsertRows({}, row, row);
    lines_.append({text, code});
    endInsertRows();
}

void LogLines::replace(QList<Line> lines) {
    beginResetModel();
    // With a limit of 3 and 5 lines given, the first 2 are cut, keeping the newest 3.
    if (lines.size() > limit_) lines.remove(0, lines.size() - limit_);
    lines_ = std::move(lines);
    endResetModel();
}

void LogLines::clear() {
    beginResetModel();
    lines_.clear();
    endResetModel();
}

LogView::LogView(QWidget* parent) : QListView(parent), lines_(this) {
    setObjectName(QStringLiteral("LogView"));
    setModel(&lines_);
    setItemDelegate(new LogLineDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(&lines_, &QAbstractItemModel::rowsInserted, this, &LogView::lineAdded);
    // A reset also scrolls, so a replaced set of lines opens at its end; after clear the empty
    // check in lineAdded stops it.
    connect(&lines_, &QAbstractItemModel::modelReset, this, &LogView::lineAdded);

    auto key = [this](const QKeySequence& sequence, auto slot) {
        auto* action = new QAction(this);
        action->setShortcut(sequence);
        // WidgetShortcut keeps these keys to the focused view, so its Ctrl+F and Copy do not clash
        // with the main window's actions on the same keys.
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    key(QKeySequence(Qt::CTRL | Qt::Key_F), &LogView::findFirst);
    key(QKeySequence(Qt::CTRL | Qt::Key_L), &LogView::findNext);
    key(QKeySequence::Copy, &LogView::copySelection);
}

void LogView::setJob(TDClass* job) {
    if (job == job_) return;
    job_ = job;
    // The old job's lines go and the next Find Next starts from the top, while the search text is
    // kept.
    lines_.clear();
    lastHit_ = -1;
}

void LogView::lineAdded() {
    if (!track_ || lines_.rowCount() == 0) return;
    const QModelIndex last = lines_.index(lines_.rowCount() - 1);
    setCurrentIndex(last);
    scrollTo(last);
}

bool LogView::findFrom(const QString& text, int from) {
    // The text is kept even when nothing matches, so Find Next can try it again; a negative start
    // is clamped to row 0.
    search_ = text;
    for (int row = std::max(from, 0); row < lines_.rowCount(); ++row) {
        if (!lines_.at(row).text.contains(text, Qt::CaseInsensitive)) continue;
        lastHit_ = row;
        const QModelIndex hit = lines_.index(row);
        clearSelection();
        setCurrentIndex(hit);
        scrollTo(hit);
        return true;
    }
    // There is no wrap-around: with hits at rows 2 and 7 and lastHit_ at 7, Find Next searches
    // from 8, finds nothing, reports it and leaves lastHit_ at 7.
    emit message(MessageFill(27).s(text).text());
    return false;
}

void LogView::findFirst() {
    if (lines_.rowCount() == 0) return;
    // open() shows the dialog without blocking; the search runs from row 0 only when the user
    // accepts, and the dialog deletes itself on closing.
    auto* dialog = new QInputDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(Msg(25));
    dialog->setLabelText(Msg(26));
    dialog->setTextValue(search_);
    connect(dialog, &QInputDialog::textValueSelected, this,
            [this](const QString& text) { findFrom(text, 0); });
    dialog->open();
}

void LogView::findNext() {
    if (search_.isEmpty()) return findFirst();
    findFrom(search_, lastHit_ + 1);
}

void LogView::copySelection() {
    QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.isEmpty()) return;
    // selectedRows comes in the order rows were selected; sorting restores the log's order in the
    // copied text.
    std::sort(rows.begin(), rows.end());
    QString text;
    for (const QModelIndex& index : rows)
        text += lines_.at(index.row()).text + QStringLiteral("\r\n");
    QApplication::clipboard()->setText(text);
}

void LogView::saveToFile() {
    if (lines_.rowCount() == 0) return;
    auto* dialog = new QFileDialog(this, tr("Save log to file"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(tr("Log files (*.log)"));
    dialog->setDefaultSuffix(QStringLiteral("log"));
    if (job_) {
        dialog->setDirectory(job_->FFolder);
        // The suggested name is the file name up to its first dot, so report.part.zip becomes
        // report, and the default suffix adds .log when none is typed.
        dialog->selectFile(job_->FName.section(QLatin1Char('.'), 0, 0));
    }
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        // QSaveFile writes aside and replaces the target only on commit, so a failed write leaves
        // an existing file as it was; the loop stops at the first failed write.
        QSaveFile file(path);
        bool ok = file.open(QIODevice::WriteOnly);
        for (int row = 0; ok && row < lines_.rowCount(); ++row)
            ok = file.write((lines_.at(row).text + QStringLiteral("\r\n")).toUtf8()) >= 0;
        if (!ok || !file.commit())
            emit message(Msg(67) + QLatin1Char(' ') + path + QLatin1Char('\n') +
                         file.errorString());
    });
    dialog->open();
}

QMenu* LogView::buildMenu() {
    auto* menu = new QMenu(this);
    // The menu is built anew for each opening and deleted when it closes, so its enabled and
    // checked states reflect the job and lines at that moment.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const bool hasJob = job_;
    const bool hasLines = lines_.rowCount() > 0;

    QAction* track = menu->addAction(tr("&Track"));
    track->setCheckable(true);
    track->setChecked(track_);
    track->setEnabled(hasJob);
    connect(track, &QAction::toggled, this, [this](bool on) { track_ = on; });

    QAction* pause = menu->addAction(tr("&Pause"));
    pause->setCheckable(true);
    pause->setEnabled(hasJob);
    // Pause is the inverse of ViewMsg: checked when the job shows no messages.
    pause->setChecked(hasJob && !job_->ViewMsg);
    connect(pause, &QAction::toggled, this, [this](bool on) {
        if (job_) job_->ViewMsg = !on;
    });

    QMenu* filter = menu->addMenu(tr("Fi&lter"));
    filter->setEnabled(hasJob);
    const QString kinds[] = {tr("&Connect status"), tr("Download &progress"),
                             tr("Di&sconnect status"), tr("&Details")};
    for (int i = 0; i < 4; ++i) {
        QAction* kind = filter->addAction(kinds[i]);
        kind->setCheckable(true);
        kind->setChecked(hasJob && i < job_->LogKinds.size() &&
                         job_->LogKinds.at(i) == QLatin1Char('1'));
        connect(kind, &QAction::toggled, this, [this, i](bool on) {
            if (!job_) return;
            // Padding with '1' lets a short string grow before the write: LogKinds "10" with i 3
            // becomes "1011" and then "1010".
            QString flags = job_->LogKinds.leftJustified(4, QLatin1Char('1'));
            flags[i] = on ? QLatin1Char('1') : QLatin1Char('0');
            job_->LogKinds = flags;
        });
    }

    QMenu* threads = menu->addMenu(tr("By &threads"));
    threads->setEnabled(hasJob);
    if (hasJob) {
        const int count = job_->Threads + 1;  // 0 is the download's own lines
        connect(threads->addAction(tr("&Select all")), &QAction::triggered, this, [this, count] {
            if (job_) job_->LogThreads = QString(count, QLatin1Char('1'));
        });
        connect(threads->addAction(tr("&Deselect all")), &QAction::triggered, this, [this, count] {
            if (job_) job_->LogThreads = QString(count, QLatin1Char('0'));
        });
        threads->addSeparator();
        for (int i = 0; i < count; ++i) {
            QAction* thread = threads->addAction(MessageFill(290).s(QString::number(i)).text());
            thread->setCheckable(true);
            // Entry i stands for character i of LogThreads; a position past its end shows as
            // checked, matching the '1' padding used when it is toggled.
            thread->setChecked(
                (i >= job_->LogThreads.size() || job_->LogThreads.at(i) == QLatin1Char('1')));
            connect(thread, &QAction::toggled, this, [this, i, count](bool on) {
                if (!job_) return;
                QString flags = job_->LogThreads.leftJustified(count, QLatin1Char('1'));
                flags[i] = on ? QLatin1Char('1') : QLatin1Char('0');
                job_->LogThreads = flags;
            });
        }
    }
    menu->addSeparator();
    QAction* clear = menu->addAction(tr("Cl&ear"));
    clear->setEnabled(hasJob && hasLines);
    connect(clear, &QAction::triggered, this, [this] { lines_.clear(); });
    QAction* all = menu->addAction(tr("Select &All"));
    all->setEnabled(hasJob && hasLines);
    connect(all, &QAction::triggered, this, &QListView::selectAll);
    QAction* copy = menu->addAction(tr("&Copy to clipboard"));
    copy->setEnabled(hasJob && selectionModel()->hasSelection());
    connect(copy, &QAction::triggered, this, &LogView::copySelection);
    QAction* save = menu->addAction(tr("&Save to file..."));
    save->setEnabled(hasJob && hasLines);
    connect(save, &QAction::triggered, this, &LogView::saveToFile);
    menu->addSeparator();
    QAction* find = menu->addAction(tr("&Find"));
    // The keys show beside the entries; while the menu is closed, the view's own actions from the
    // constructor answer them.
    find->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find->setEnabled(hasJob && hasLines);
    connect(find, &QAction::triggered, this, &LogView::findFirst);
    QAction* next = menu->addAction(tr("Find &Next"));
    next->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    next->setEnabled(hasJob && hasLines && !search_.isEmpty());
    connect(next, &QAction::triggered, this, &LogView::findNext);
    return menu;
}

void LogView::contextMenuEvent(QContextMenuEvent* event) {
    buildMenu()->popup(event->globalPos());
}

}  // namespace vantrel
