#pragma once

#include <QPixmap>

namespace vantrel {

// The start-up picture: the program's icon, name and version on a plain card, drawn at the
// screen's pixel ratio.
QPixmap splashPixmap(qreal devicePixelRatio);

}  // namespace vantrel
