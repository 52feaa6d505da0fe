#pragma once

#include <QDialog>
#include <QList>

#include "archive/archive_listing.h"

class QDialogButtonBox;
class QLabel;
class QTreeView;

namespace vantrel {

class ArchiveListingModel;

// "Archives listing": the files of an archive that is still downloading, each with a check
// box, and the archive's comment. Accepting it asks for the picked files only. A solid archive
// says that its files unpack only after every file before them, and keeps archive order.
class TdlgArchiveListing : public QDialog {
    Q_OBJECT

public:
    explicit TdlgArchiveListing(const ArchiveListing& listing, QWidget* parent = nullptr);

    // Indexes into the listing's files of the files picked.
    QList<qsizetype> pickedFiles() const;

private:
    void updateSummary();

    ArchiveListingModel* model_;
    QTreeView* view_;
    QLabel* summary_;
    QDialogButtonBox* buttons_;
};

}  // namespace vantrel
