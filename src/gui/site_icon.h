#pragma once

#include <QByteArray>
#include <QIcon>

namespace vantrel {

// Site icons: whatever a site or a file gave (ICO, PNG, GIF...) is kept as a PNG of at most
// 64 × 64 pixels.
namespace SiteIcon {

constexpr int kMaxSide = 64;

// The PNG of the image in `data`; empty when the data is no image.
QByteArray toPng(const QByteArray& data);
// The icon of a stored PNG; the desktop's icon for web sites when there is none.
QIcon icon(const QByteArray& png);

}  // namespace SiteIcon

}  // namespace vantrel
