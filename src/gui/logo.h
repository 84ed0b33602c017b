#pragma once
// The picture the view shows before any listing, 320 x 240 pixels, drawn here.
#include <QPixmap>

namespace zorbix {

inline constexpr int LogoWidth = 320;
inline constexpr int LogoHeight = 240;

const QPixmap& Logo();

} // namespace zorbix
