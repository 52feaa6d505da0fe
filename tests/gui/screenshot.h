#pragma once

#include <QImage>
#include <QString>

class QWidget;

namespace vantrel::test {

// Shows the window, waits until the window system has it on screen, and takes what the
// screen shows of it, saved as `name`.png in $VANTREL_SCREENSHOTS (nothing is saved without
// it). A null image when the window never appeared.
QImage screenshot(QWidget* window, const QString& name);

// How many different colours the image holds: a window that stayed black (or blank) has one.
int colourCount(const QImage& image);

}  // namespace vantrel::test
