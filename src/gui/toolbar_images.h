#pragma once
// The toolbar's pictures, one per command id, drawn here.
#include <QIcon>

#include "commands/command_ids.h"

namespace zorbix {

QIcon ToolbarImage(CommandId id);

} // namespace zorbix
