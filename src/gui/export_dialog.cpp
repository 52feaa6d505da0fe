/*
 * Builds the history export dialog, fills it from the stored Exp settings, and on Export asks for
 * a target file, then stores the choices back and writes the file. Each of the six columns is a
 * digit from 1 to 6, carried on its list item under kDigitRole. The row order of the chosen list
 * becomes the fields string, digit by digit. The file chooser is window-modal and returns at once,
 * so the export runs later in its fileSelected handler, and the dialog closes only when exportTo
 * succeeds.
 */
#include "gui/export_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "common/ole_date.h"
#include "common/program_log.h"
#include "common/settings_record.h"
#include "gui/dialog_header.h"
#include "gui/theme_icons.h"
#include "organise/download_history.h"
#include "shell/identity.h"

namespace vantrel {

namespace {

// The role keeps the column's digit apart from its shown title, so options() can read the number
// back whatever the title says.
constexpr int kDigitRole = Qt::UserRole + 1;

// Stored dates are OLE date values, and zero or less means none was stored. In that case the
// picker starts at today.
QDate dateOf(double value) {
    return value > 0 ? dateTimeFromOle(value).date() : QDate::currentDate();
}

// The value is taken at the start of the chosen day, so any time of day in a stored value is not
// kept.
double valueOf(const QDate& date) {
    return oleFromDateTime(date.startOfDay());
}

// The item shows the column's title and carries its digit for options().
QListWidgetItem* columnItem(int digit) {
    auto* item = new QListWidgetItem(HistoryExport::columnTitle(digit));
    item->setData(kDigitRole, digit);
    return item;
}

QLabel* labelFor(const QString& name, const QString& text, QWidget* buddy, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// All widgets are created in the initializer list with the dialog as their parent, so they are
// deleted with it. The body then names them, lays them out and loads the stored choices.
TdlgExport::TdlgExport(DownloadHistory& history, QWidget* parent)
    : QDialog(parent),
      history_(history),
      format_(new QComboBox(this)),
      period_(new QCheckBox(QStringLiteral("Filter Projects &from:"), this)),
      since_(new QDateEdit(this)),
      to_(new QDateEdit(this)),
      completed_(new QCheckBox(QStringLiteral("&Completed Projects only"), this)),
      available_(new QListWidget(this)),
      chosen_(new QListWidget(this)),
      add_(new QPushButton(this)),
      remove_(new QPushButton(this)) {
    setObjectName(QStringLiteral("dlgExport"));
    setWindowTitle(QStringLiteral("Export Download History"));
    auto* header = new DialogHeader(
        QStringLiteral("Export Download History"),
        QStringLiteral("Write the downloads of the history to a file, with the columns you "
                       "choose."),
        this);
    header->titleLabel()->setObjectName(QStringLiteral("lblHeader"));
    header->descriptionLabel()->setObjectName(QStringLiteral("lblDescription"));

    format_->setObjectName(QStringLiteral("cbFormat"));
    format_->addItems({QStringLiteral("HTML"), QStringLiteral("CSV")});
    period_->setObjectName(QStringLiteral("cbPeriod"));
    for (QDateEdit* picker : {since_, to_}) {
        picker->setCalendarPopup(true);
        // Both pickers use the system locale's short date format.
        picker->setDisplayFormat(QLocale::system().dateFormat(QLocale::ShortFormat));
    }
    since_->setObjectName(QStringLiteral("dtpSince"));
    to_->setObjectName(QStringLiteral("dtpTo"));
    completed_->setObjectName(QStringLiteral("cbCompleted"));
    available_->setObjectName(QStringLiteral("lbAvailable"));
    chosen_->setObjectName(QStringLiteral("lbChosen"));
    for (QListWidget* list : {available_, chosen_}) {
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Both lists get room for about seven lines of text, so several columns show without
        // scrolling.
        list->setMinimumHeight(fontMetrics().lineSpacing() * 7);
    }
    // Dragging within the chosen list reorders the columns, and options() reads them in that row
    // order.
    chosen_->setDragDropMode(QAbstractItemView::InternalMove);
    add_->setObjectName(QStringLiteral("btnAdd"));
    add_->setIcon(ThemeIcons::named({"go-next"}, QStyle::SP_ArrowRight));
    add_->setToolTip(QStringLiteral("Put the selected values to the file"));
    remove_->setObjectName(QStringLiteral("btnRemove"));
    remove_->setIcon(ThemeIcons::named({"go-previous"}, QStyle::SP_ArrowLeft));
    remove_->setToolTip(QStringLiteral("Leave the selected values out"));

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* exportButton =
        buttons->addButton(QStringLiteral("&Export..."), QDialogButtonBox::AcceptRole);
    exportButton->setObjectName(QStringLiteral("btnExport"));
    exportButton->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setText(QStringLiteral("C&ancel"));
    cancel->setObjectName(QStringLiteral("btnCancel"));

    auto* options = new QGridLayout;
    options->addWidget(labelFor(QStringLiteral("lblFormat"), QStringLiteral("&File format:"),
                                format_, this),
                       0, 0);
    options->addWidget(format_, 0, 1);
    options->addWidget(period_, 1, 0);
    auto* dates = new QHBoxLayout;
    dates->addWidget(since_);
    dates->addWidget(labelFor(QStringLiteral("lblTo"), QStringLiteral("&to:"), to_, this));
    dates->addWidget(to_);
    dates->addStretch(1);
    options->addLayout(dates, 1, 1);
    options->addWidget(completed_, 2, 0, 1, 2);
    options->setColumnStretch(1, 1);

    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(add_);
    moves->addWidget(remove_);
    moves->addStretch(1);
    auto* lists = new QGridLayout;
    lists->addWidget(labelFor(QStringLiteral("lblAvailable"), QStringLiteral("&Available:"),
                              available_, this),
                     0, 0);
    lists->addWidget(labelFor(QStringLiteral("lblChosen"),
                              QStringLiteral("&Put only the following values to file:"), chosen_,
                              this),
                     0, 2);
    lists->addWidget(available_, 1, 0);
    lists->addLayout(moves, 1, 1);
    lists->addWidget(chosen_, 1, 2);
    lists->setColumnStretch(0, 1);
    lists->setColumnStretch(2, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addSpacing(6);
    layout->addLayout(options);
    layout->addSpacing(6);
    layout->addLayout(lists, 1);
    layout->addWidget(buttons);

    // The stored choices.
    const auto settings = CurrentSettings();
    // Only a stored CSV format selects index 1; every other stored value shows HTML, matching the
    // index mapping in options().
    format_->setCurrentIndex(settings->ExpFormat == HistoryExport::kCSV ? 1 : 0);
    period_->setChecked(settings->ExpPeriod);
    since_->setDate(dateOf(settings->ExpSince));
    to_->setDate(dateOf(settings->ExpTo));
    completed_->setChecked(settings->ExpCompleted);
    QList<int> chosenDigits;
    // Only digits 1 to 6 are kept, each once and in stored order. For example, a stored "3a1 3 9"
    // gives the chosen columns 3 then 1, because 'a' and ' ' have no digit value, the second 3 is
    // a duplicate and 9 is out of range. Columns 2, 4, 5 and 6 then go to the available list.
    for (const QChar c : settings->ExpFields) {
        const int digit = c.digitValue();
        if (digit >= 1 && digit <= 6 && !chosenDigits.contains(digit)) chosenDigits << digit;
    }
    for (const int digit : chosenDigits)
        chosen_->addItem(columnItem(digit));
    for (int digit = 1; digit <= 6; ++digit)
        if (!chosenDigits.contains(digit)) available_->addItem(columnItem(digit));
    // The pickers start enabled only when the period filter is checked; after that they follow the
    // check box through the toggled connections.
    since_->setEnabled(period_->isChecked());
    to_->setEnabled(period_->isChecked());

    connect(period_, &QCheckBox::toggled, since_, &QWidget::setEnabled);
    connect(period_, &QCheckBox::toggled, to_, &QWidget::setEnabled);
    connect(add_, &QPushButton::clicked, this, [this] { moveSelected(available_, chosen_); });
    connect(remove_, &QPushButton::clicked, this, [this] { moveSelected(chosen_, available_); });
    connect(available_, &QListWidget::itemDoubleClicked, this,
            [this] { moveSelected(available_, chosen_); });
    connect(chosen_, &QListWidget::itemDoubleClicked, this,
            [this] { moveSelected(chosen_, available_); });
    for (QListWidget* list : {available_, chosen_})
        connect(list, &QListWidget::itemSelectionChanged, this, &TdlgExport::updateButtons);
    // Accepting does not close the dialog. It only opens the file chooser, and accept() is called
    // after a successful export.
    connect(buttons, &QDialogButtonBox::accepted, this, &TdlgExport::chooseFile);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Nothing is selected yet, so this leaves both move buttons disabled.
    updateButtons();
}

void TdlgExport::moveSelected(QListWidget* from, QListWidget* to) {
    // The selection is fetched once before the loop, so taking items out does not disturb the
    // iteration. Moved items are appended to the end of the target list.
    for (QListWidgetItem* item : from->selectedItems())
        to->addItem(from->takeItem(from->row(item)));
    // Only the available list is sorted again, by title; the chosen list keeps the user's order.
    if (to == available_) available_->sortItems();
    updateButtons();
}

void TdlgExport::updateButtons() {
    add_->setEnabled(!available_->selectedItems().isEmpty());
    remove_->setEnabled(!chosen_->selectedItems().isEmpty());
}

// The fields string concatenates the digits in row order, so rows carrying digits 3, then 1, then
// 5 give "315". An empty chosen list gives an empty string.
HistoryExport::Options TdlgExport::options() const {
    HistoryExport::Options options;
    options.format = format_->currentIndex() == 1 ? HistoryExport::kCSV : HistoryExport::kHTML;
    options.fields.clear();
    for (int i = 0; i < chosen_->count(); ++i)
        options.fields += QString::number(chosen_->item(i)->data(kDigitRole).toInt());
    options.period = period_->isChecked();
    // Both dates are returned even when the period box is off; the period flag says whether they
    // apply.
    options.since = valueOf(since_->date());
    options.to = valueOf(to_->date());
    options.completedOnly = completed_->isChecked();
    return options;
}

void TdlgExport::chooseFile() {
    const bool csv = format_->currentIndex() == 1;
    const QString last = CurrentSettings()->ExpLastDir;
    const QFileInfo lastFile(last);
    // The last export path, without its suffix, is proposed so that the chooser can add the suffix
    // of the current format. For example, a last path of "/data/exports/hist.csv" proposes
    // "/data/exports/hist". With no stored path, the chooser starts with no proposal.
    const QString proposal = last.isEmpty()
                                 ? QString()
                                 : lastFile.absolutePath() + QLatin1Char('/') +
                                       lastFile.completeBaseName();
    auto* dialog = new QFileDialog(this, QStringLiteral("Export to file"), proposal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    const QString html = QStringLiteral("HTML file (*.htm *.html)");
    const QString text = QStringLiteral("CSV file (*.csv)");
    dialog->setNameFilters({html, text, QStringLiteral("All files (*)")});
    // The chooser's filter starts on the format picked in the dialog, though the user can change
    // it there.
    dialog->selectNameFilter(csv ? text : html);
    dialog->setDefaultSuffix(csv ? QStringLiteral("csv") : QStringLiteral("htm"));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        // When the export fails, the dialog stays open so the user can change the choices and try
        // again.
        if (exportTo(path)) accept();
    });
    dialog->open();
}

bool TdlgExport::exportTo(const QString& path) {
    const HistoryExport::Options chosen = options();
    // The settings are copied, changed and published as a whole. The path and choices are stored
    // before the write, so they are kept even when writing then fails.
    TDataRec settings = *CurrentSettings();
    settings.ExpLastDir = path;
    settings.ExpPeriod = chosen.period;
    settings.ExpSince = chosen.since;
    settings.ExpTo = chosen.to;
    settings.ExpCompleted = chosen.completedOnly;
    settings.ExpFormat = chosen.format;
    settings.ExpFields = chosen.fields;
    PublishSettings(settings);

    // Changes still waiting go into the file first.
    history_.flush();
    QString error;
    // exportFile is given the history's file path rather than the records in memory, which is why
    // the flush above must come first.
    if (HistoryExport::exportFile(history_.path(), path, chosen, &error)) return true;
    // The error text filled in by exportFile goes both to the program log and to a warning box
    // over the dialog.
    WriteProgramLog(QStringLiteral("Export failed: ") + error);
    QMessageBox::warning(this, Identity::productName(), error);
    return false;
}

}  // namespace vantrel
