#pragma once
// The working files this process has made, kept in fixed buffers so that a handler of SIGINT or
// SIGTERM can remove them with async-signal-safe calls only.
#include <string>

namespace zorbix {

// Gives the slot that now holds path, or -1 when every slot is taken or the path too long.
int RegisterWorkingFile(const std::string& path);
void UnregisterWorkingFile(int slot);
// Unlinks every registered file. Async-signal-safe.
void UnlinkRegisteredWorkingFiles();

// Makes SIGINT and SIGTERM unlink the registered files and then end the program by the signal, as
// it would have ended without the handler.
void RemoveWorkingFilesOnSignals();

} // namespace zorbix
