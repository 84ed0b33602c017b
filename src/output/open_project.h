#pragma once
// Opening a project: the program's headers analysed again, the saved text taken as the listing,
// and the rest restored from the project file, without a walk.
#include <string>

#include "app/state.h"
#include "base/host.h"

namespace zorbix {

// Loads the project of projectPath into a state of its own and puts it in the place of s only
// when every part of it is sound; otherwise the user is told why and s stays exactly as it was.
// The listing text is opened read-only and belongs to the project: nothing deletes it.
bool OpenProjectFile(DisassemblyState& s, Host& host, const std::string& projectPath);

} // namespace zorbix
