#pragma once
// The toolbar's pictures, one per command id, drawn here; each with a light grey form for a
// disabled button.
#include <QIcon>

#include "commands/command_ids.h"

namespace zorbix {

QIcon ToolbarImage(CommandId id);

// The pictures of the print preview's own buttons, by their ids (24500 to 24505).
QIcon PreviewImage(int id);

} // namespace zorbix
