#pragma once

class QToolBar;

namespace vantrel {

// "Grey buttons": the tool bar's icons desaturated until the pointer is over a button.
namespace GrayButtons {

void apply(QToolBar* bar, bool on);

}  // namespace GrayButtons

}  // namespace vantrel
