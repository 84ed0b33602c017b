#pragma once
// The temporary files this process has made, and the one policy for the signals that end it: any
// of them removes every file still registered and then ends the program by that signal, as it
// would have ended without a handler. The paths sit in fixed slots, so that the handler needs
// async-signal-safe calls only.
#include <csignal>
#include <string>

namespace zorbix {

// The signals that end the program and take its temporary files with it.
inline constexpr int EndingSignals[] = {SIGINT, SIGTERM};

// Creates a file exclusively from pattern (as mkstemp does: its last six characters, XXXXXX,
// become the name's) and registers it, with the ending signals held off meanwhile, so that none
// can come between and leave the file behind. Gives the descriptor, or -1 with errno set; slot
// is where the path is registered, -1 when every slot is taken or the path too long (the file
// is made all the same).
int CreateTemporaryFile(std::string& pattern, int& slot);
// The file in slot is no longer the process's to remove: its owner removed it or gave it a name
// of its own.
void UnregisterTemporaryFile(int slot);

// Installs the policy for every ending signal; the program's start calls it once.
void RemoveTemporaryFilesOnEndingSignals();

} // namespace zorbix
