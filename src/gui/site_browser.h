#pragma once

#include <QDialog>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace vantrel {

class FtpFolderBrowser;
class FtpListingSource;
struct FtpEntry;

// The browse window: a list of files or links with check marks from which the user picks
// what to download. Its mode is fixed by the first item put in: the files of an archive
// being previewed, the links a page or the clipboard offered at once, or the folders and
// files of an FTP server, which it lists itself.
class TdlgBrowser : public QDialog {
    Q_OBJECT

public:
    enum Mode { kNoMode = 0, kArchive = 1, kLinks = 2, kFtp = 3 };
    // How the chosen links are added: "Add selected links using".
    enum AddUsing { kDefaultParameters = 0, kPropertiesDialog = 1, kSaveAsDialog = 2 };

    explicit TdlgBrowser(QWidget* parent = nullptr);
    ~TdlgBrowser() override;

    Mode mode() const { return mode_; }

    // Link selection. Returns false (and adds nothing) when the window is of another mode.
    bool addLink(const QString& address, const QString& comment, bool preselected);
    // An archive's file.
    bool addArchiveItem(const QString& path, const QString& dateText, const QString& crc,
                        bool preselected, qint64 size, qint64 packed);
    // The FTP browser on `address` ("ftp://" alone asks for a server), listing through `source`.
    void browseFtp(FtpListingSource& source, const QString& address);

    // The rows the user chose (links and archive files), in the order they came.
    QList<int> chosenRows() const;
    // The FTP files chosen for download, by address, with their sizes.
    QMap<QString, qint64> chosenFiles() const;
    // The same files as the add path takes them (with the login, see FtpFolderBrowser).
    QStringList ftpAddressesToAdd() const;
    AddUsing addUsing() const;
    void setAddUsing(AddUsing how);

    // The window's texts for the current selection (the first panel of the status bar).
    QString statusText() const;

signals:
    // The program put `text` on the clipboard itself (Copy URL(s)): not to be offered back.
    void copiedToClipboard(const QString& text);

protected:
    void done(int result) override;

private:
    bool takeMode(Mode mode);
    void setUpColumns();
    void showMode();
    void selectAll();
    void selectNone();
    void invertSelection();
    void selectByMask();
    void applyMask(const QString& mask);
    void copyAddresses();
    void sortBy(int column);
    void updateStatus();
    void openAddress(const QString& address);
    void showListing(int message);
    void itemChanged(QTreeWidgetItem* item, int column);
    void itemActivated(QTreeWidgetItem* item);
    QString addressOfRow(const QTreeWidgetItem* item) const;
    void chooseSelected(bool chosen);
    void updateFolderTree();

    Mode mode_ = kNoMode;
    QToolBar* toolBar_;
    QToolBar* addressBar_;
    QTreeWidget* list_;
    QTreeWidget* folders_;
    QSplitter* splitter_;
    QComboBox* address_;
    QComboBox* addUsing_;
    QLabel* status_;
    QMenu* sortMenu_;
    QAction* back_;
    QAction* up_;
    QAction* download_;
    QAction* add_;
    QAction* remove_;
    QAction* folderPanel_;
    QAction* addUsingAction_;
    QAction* addressAction_;
    QAction* openAction_;
    QAction* copyUrls_;
    QAction* descending_;
    int sortColumn_ = -1;
    std::unique_ptr<FtpFolderBrowser> ftp_;
    bool filling_ = false;
};

}  // namespace vantrel
