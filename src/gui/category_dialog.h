#pragma once

#include <QDialog>

#include "organise/category.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vantrel {

class DialogHeader;

// "Category properties": the name of a category, the extensions filed into it and its
// download folder; for a filter ("Filter properties") its name and substrings. It edits a
// copy of the node: result() holds what OK takes.
class TdlgCategory : public QDialog {
    Q_OBJECT

public:
    TdlgCategory(const TCategory& node, const QString& defaultFolder, QWidget* parent = nullptr);

    // The node with the dialog's values (the extension text as typed; the caller normalises).
    TCategory result() const;

private:
    void browse();

    TCategory node_;
    QString defaultFolder_;
    DialogHeader* header_;
    QLabel* nameLabel_;
    QLineEdit* name_;
    QGroupBox* extensionsBox_;
    QLineEdit* extensions_;
    QGroupBox* folderBox_;
    QLineEdit* folder_;
    QPushButton* browse_;
};

}  // namespace vantrel
