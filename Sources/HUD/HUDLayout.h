#pragma once
// The size of the visible heads-up display for each state. The panel keeps a
// fixed frame; the drawn shape, the notch-wing layout and the click target
// all take their size from here, so they always agree.

#include "Sources/App/HUDState.h"

#include <QSizeF>

namespace HUDLayout {

// The notch size used where the screen has no physical notch.
inline constexpr QSizeF fallbackNotch{185, 32};

// Width and height in points of the shape drawn for `state` under a notch of
// `notch` size. Text lengths are counted in user-perceived characters.
QSizeF size(const HUDState &state, QSizeF notch, bool hasPhysicalNotch);

} // namespace HUDLayout
