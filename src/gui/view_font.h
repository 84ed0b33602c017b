#pragma once
// The listing font: the settings' font description as a QFont.
#include <QFont>

#include "app/settings.h"

namespace zorbix {

QFont ViewFont(const LogFont& description);

} // namespace zorbix
