#pragma once
// The files of the loaded listing that no output may replace.
#include "app/state.h"
#include "base/output_target.h"

namespace zorbix {

// The program being disassembled (by its descriptor and its name), the working file, and for a
// listing opened from a project that listing and its project file.
ProtectedFiles ProtectedFilesOf(const DisassemblyState& s);

// The refusal as the messages of the save and the print name it ("It Is the File Being
// Disassembled").
const char* RefusalText(Refusal why);

} // namespace zorbix
