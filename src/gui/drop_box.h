#pragma once

#include <QList>
#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <optional>

class QMenu;

namespace vantrel {

struct DropPayload;

// The drop box: a small borderless window above all others that takes links and pieces of
// pages dropped on it, shows the running downloads in its hint and, in its dynamic form, a
// live speed graph with buttons to start and stop downloads. It is shown without taking the
// focus from the program the user works in.
//
// Where the window system places windows itself (Wayland), the box is an ordinary small
// window: no position of its own, not above the others, no transparency. Drops work the same.
class TdlgDropBox : public QWidget {
    Q_OBJECT

public:
    enum Type { kNone = 0, kSmall = 1, kLarge = 2, kDynamic = 3 };
    // The commands of the box's menu, with the numbers the main window knows them by.
    enum Command {
        kShowProgram = 101,
        kHideBox = 103,
        kToggleClipboard = 104,
        kOptions = 106,
        kAbout = 107,
        kExit = 109,
        kNewDownload = 113,
        kPaste = 114,
        kToggleBrowserClicks = 115,
    };

    explicit TdlgDropBox(QWidget* parent = nullptr);

    void setType(int type);
    int type() const { return type_; }
    static QSize sizeOfType(int type);

    // 0 opaque to 100 invisible; the box is opaque while the mouse is over it.
    void setTransparency(int percent);
    int transparency() const { return transparency_; }
    // Appears and vanishes by steps of its transparency (at once without transparency).
    void fadeIn();
    void fadeOut();

    // The state the menu and the face show.
    struct State {
        bool programVisible = true;
        bool monitorClipboard = true;
        bool monitorBrowserClicks = true;
        bool acceptDrops = true;
        bool canStart = false;  // "Start N priority Projects" is enabled
        bool canStop = false;   // "Stop All" is enabled
    };
    void setState(const State& state);
    const State& state() const { return state_; }
    // The dynamic box's graph (bytes per second, oldest first) and its speed text.
    void setSpeed(const QList<qint64>& samples, const QString& speedText);

    struct RunningDownload {
        QString name;
        int percent = -1;  // -1 unknown
    };
    void setRunningDownloads(const QList<RunningDownload>& downloads);
    // The hint: one row per running download, name and progress; names are shown as text,
    // never read as markup.
    static QString hintText(const QList<RunningDownload>& downloads);

    // A position that keeps a box of `size` at `position` inside `screen`.
    static QPoint keptOnScreen(QPoint position, QSize size, const QRect& screen);
    // Whether the window system places windows itself, and the box cannot.
    static bool windowSystemPlacesWindows();

    QMenu* menu() { return menu_; }

signals:
    void command(int command);
    void typeChosen(int type);
    void transparencyChosen(int percent);
    void dropped(const vantrel::DropPayload& payload);
    void startClicked();
    void stopClicked();
    void fadedOut();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool event(QEvent* event) override;

private:
    void buildMenu();
    void updateMenu();
    void applyOpacity(int transparency);
    void stepFade();
    QRect startButton() const;
    QRect stopButton() const;
    void paintIcon(QPainter& painter, const QRectF& area) const;
    void paintDynamic(QPainter& painter) const;
    void paintButton(QPainter& painter, const QRect& area, bool play, bool enabled) const;

    int type_ = kDynamic;
    int transparency_ = 15;
    State state_;
    QList<qint64> samples_;
    QString speedText_ = QStringLiteral("0");
    QList<RunningDownload> running_;
    QMenu* menu_ = nullptr;

    // Fading: the opacity shown, as a transparency, and where it goes.
    QTimer fadeTimer_;
    int shownTransparency_ = 100;
    int fadeTarget_ = 100;
    int fadeStep_ = 2;
    bool fadingOut_ = false;

    // A drag of the box by hand, where the window system does not move it.
    std::optional<QPoint> dragOffset_;
    int hoveredButton_ = 0;  // 1 start, 2 stop
};

}  // namespace vantrel
