#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPointer>

#include "organise/site_record.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vantrel {

class CategoryList;
class SiteTable;
class TLogoDownloader;

// "Site Properties": one site of the site manager. General: the site's address (a pattern),
// its login, where its downloads are saved (the default folder, a folder of its own, or a
// category's), and a limit on the connections of all its downloads together. Additional: a
// description and the site's icon (fetched from the site or loaded from a file). OK and Apply
// store the site; after the first store the dialog goes on editing the same row.
class TdlgSiteProp : public QDialog {
    Q_OBJECT

public:
    // `site` with id 0 is a new one.
    TdlgSiteProp(SiteTable& sites, const CategoryList& categories, const TSiteRecord& site,
                 QWidget* parent = nullptr);
    ~TdlgSiteProp() override;

    // The site as the dialog shows it.
    TSiteRecord site() const;
    // Stores it (Apply); false (after telling the user why) when it cannot be.
    bool store();
    // Fetches the icon from the site ("Download icon from site").
    void downloadIcon();
    void setIcon(const QByteArray& png);

signals:
    void stored(int id);

private:
    void loadIconFromFile();
    void browseFolder();
    void updateSaveTo();

    SiteTable& sites_;
    const CategoryList& categories_;
    int id_;
    QByteArray logo_;
    QLineEdit* site_;
    QLineEdit* userName_;
    QLineEdit* password_;
    QRadioButton* useDefault_;
    QRadioButton* useFolder_;
    QRadioButton* useCategory_;
    QLineEdit* folder_;
    QPushButton* browse_;
    QComboBox* category_;
    QCheckBox* limit_;
    QSpinBox* threads_;
    QPlainTextEdit* description_;
    QLabel* icon_;
    QPushButton* download_;
    QPointer<TLogoDownloader> downloader_;
};

}  // namespace vantrel
