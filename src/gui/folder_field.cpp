/*
 * Lets the user fill a line edit with a folder through a non-blocking folder chooser.
 */
#include "gui/folder_field.h"

#include <QFileDialog>
#include <QLineEdit>

#include "platform/user_folders.h"

namespace vantrel {

void BrowseForFolder(QLineEdit* field, const QString& title, const QString& start) {
    auto* dialog = new QFileDialog(field->window(), title, start);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    // The field changes only when a folder is accepted, and the connection ends if the field is
    // destroyed first.
    QObject::connect(dialog, &QFileDialog::fileSelected, field, [field](const QString& folder) {
        field->setText(UserFolders::withSlash(folder));
    });
    dialog->open();
}

}  // namespace vantrel
