/*
 * Tests the drop box widget by building it, setting its type and state, and driving it with
 * synthetic drag, drop and mouse events, while QSignalSpy records what it emits. The static
 * helpers keptOnScreen and hintText are checked directly with chosen numbers. The screenshot test
 * builds a fresh box for each type inside a factory lambda that it hands to the screenshot helper.
 */
#include "gui/drop_box.h"

#include <gtest/gtest.h>

#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>

#include "capture/drop_payload.h"
#include "support/window_screenshots.h"

namespace vantrel {
namespace {

TEST(DropBox, Screenshots) {
    // Runs once per size, so each type gets its own screenshot set, named by its numeric value
    // through arg.
    for (const int type : {TdlgDropBox::kSmall, TdlgDropBox::kLarge, TdlgDropBox::kDynamic}) {
        const QStringList files =
            test::saveScreenshots(QStringLiteral("drop-box-%1").arg(type), [type] {
                auto* box = new TdlgDropBox;
                box->setType(type);
                box->setTransparency(0);
                box->setState({.canStart = true, .canStop = false});
                // Sixty samples of a sine wave around 400000 with amplitude 300000, plus a rise of
                // 1000 per sample, so the graph shows both swings and a trend; at i=0 the value is
                // 400000, and no sample falls below 100000.
                QList<qint64> samples;
                for (int i = 0; i < 60; ++i)
                    samples << qint64(400000 + 300000 * std::sin(i / 5.0) + 1000 * i);
                box->setSpeed(samples, QStringLiteral("512 KB/s"));
                return box;
            });
        // Each type must give exactly two screenshot files.
        EXPECT_EQ(files.size(), 2);
    }
}

TEST(DropBox, HasTheSizeOfItsType) {
    TdlgDropBox box;
    box.setType(TdlgDropBox::kSmall);
    // Small is square at 42 by 42, while large and dynamic share 102 by 42, so each setType call
    // resizes the widget.
    EXPECT_EQ(box.size(), QSize(42, 42));
    box.setType(TdlgDropBox::kLarge);
    EXPECT_EQ(box.size(), QSize(102, 42));
    box.setType(TdlgDropBox::kDynamic);
    EXPECT_EQ(box.size(), QSize(102, 42));
}

TEST(DropBox, ComesBackInsideTheScreen) {
    const QRect screen(0, 0, 1024, 768);
    const QSize size(102, 42);
    // A point past the bottom-right is clamped so the box's far edge lands one pixel inside:
    // 1024-102-1 = 921 and 768-42-1 = 725.
    EXPECT_EQ(TdlgDropBox::keptOnScreen({1800, 900}, size, screen),
              QPoint(1024 - 102 - 1, 768 - 42 - 1));
    // Negative coordinates are raised to the screen's top-left corner.
    EXPECT_EQ(TdlgDropBox::keptOnScreen({-30, -5}, size, screen), QPoint(0, 0));
    // A position already inside the screen comes back unchanged.
    EXPECT_EQ(TdlgDropBox::keptOnScreen({500, 300}, size, screen), QPoint(500, 300));
    // A second screen to the right of the first.
    EXPECT_EQ(TdlgDropBox::keptOnScreen({3000, 10}, size, QRect(1024, 0, 800, 600)),
              QPoint(1024 + 800 - 102 - 1, 10));
}

TEST(DropBox, ShowsServerNamesInItsHintAsText) {
    // With no entries, the hint is the product name alone.
    EXPECT_EQ(TdlgDropBox::hintText({}), "Vantrel Drop Box");
    // Names are escaped as HTML, so angle brackets and ampersands in a server-supplied name show
    // literally instead of being read as markup.
    const QString hint = TdlgDropBox::hintText(
        {{"<img src=x onerror=alert(1)>.zip", 42}, {"R&D <b>report</b>.pdf", -1}});
    EXPECT_FALSE(hint.contains("<img src=x")) << hint.toStdString();
    EXPECT_TRUE(hint.contains("&lt;img src=x onerror=alert(1)&gt;.zip"));
    EXPECT_TRUE(hint.contains("R&amp;D &lt;b&gt;report&lt;/b&gt;.pdf"));
    // 42 is shown as a percentage, while -1 appears as a question mark.
    EXPECT_TRUE(hint.contains("42%"));
    EXPECT_TRUE(hint.contains("?"));
}

TEST(DropBox, TakesDropsWhileItMay) {
    TdlgDropBox box;
    QSignalSpy dropped(&box, &TdlgDropBox::dropped);
    // Sends a drag-enter and, only if that is accepted, a drop, in the same order the desktop
    // uses; returns the action chosen at enter time, or IgnoreAction when the enter is refused.
    const auto drop = [&box](const QByteArray& format, const QByteArray& bytes) {
        QMimeData data;
        data.setData(QString::fromLatin1(format), bytes);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&box, &enter);
        if (!enter.isAccepted()) return Qt::IgnoreAction;
        QDropEvent event(QPointF(5, 5), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&box, &event);
        return enter.dropAction();
    };
    // A uri-list is taken as a link, HTML as a copy, and an image is refused, so only two drops
    // reach the dropped signal.
    EXPECT_EQ(drop("text/uri-list", "http://h/a.zip\r\n"), Qt::LinkAction);
    EXPECT_EQ(drop("text/html", "<a href=b.zip>B</a>"), Qt::CopyAction);
    EXPECT_EQ(drop("image/png", "x"), Qt::IgnoreAction);
    ASSERT_EQ(dropped.size(), 2);
    // The trailing CRLF of the uri-list is not part of the payload text.
    EXPECT_EQ(dropped[0][0].value<DropPayload>().text, "http://h/a.zip");

    // The designated initializer leaves every other state field at its default; with acceptDrops
    // off, the enter event is refused and no signal follows.
    box.setState({.acceptDrops = false});
    EXPECT_EQ(drop("text/uri-list", "http://h/c.zip"), Qt::IgnoreAction);
    EXPECT_EQ(dropped.size(), 2);
}

TEST(DropBox, ItsMenuFollowsTheProgram) {
    TdlgDropBox box;
    QSignalSpy commands(&box, &TdlgDropBox::command);
    // With programVisible on, the first menu item offers to hide the program; with the clipboard
    // monitor off, its check item starts unchecked.
    box.setState({.programVisible = true, .monitorClipboard = false});
    // The menu is brought up to date as it opens.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &press);
    const QList<QAction*> actions = box.menu()->actions();
    EXPECT_EQ(actions.first()->text(), "Hide &Vantrel");
    // Items are found by the command id kept in their data, not by position or text.
    for (QAction* action : actions)
        if (action->data().toInt() == TdlgDropBox::kToggleClipboard) {
            EXPECT_FALSE(action->isChecked());
            action->trigger();
        }
    box.menu()->hide();
    // Triggering the item must give exactly one command signal, carrying the toggle id.
    ASSERT_EQ(commands.size(), 1);
    EXPECT_EQ(commands[0][0].toInt(), TdlgDropBox::kToggleClipboard);
}

}  // namespace
}  // namespace vantrel
