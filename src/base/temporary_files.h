#pragma once
// The temporary files this process has made, and the one policy for the signals that end it: any
// of them removes every file still registered and then ends the program by that signal, as it
// would have ended without a handler; so does the program's exit (Qt's on a lost display among
// them) and an abort. The paths sit in fixed slots, so that the handler needs async-signal-safe
// calls only.
#include <csignal>
#include <string>
#include <vector>

namespace zorbix {

// The signals whose default action ends the program, but for SIGKILL and SIGSTOP, which no
// program can catch, and the faults of the program's own instructions (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGSYS): after one of those nothing the process holds can be trusted, and the
// sanitizers report them through handlers of their own. The real-time signals end the program
// too; AllEndingSignals adds them.
inline constexpr int EndingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGABRT, SIGUSR1,   SIGUSR2, SIGPIPE, SIGALRM,
                                        SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR};
// EndingSignals and the real-time signals, SIGRTMIN to SIGRTMAX.
std::vector<int> AllEndingSignals();

// The name every temporary file of the programs gets in its folder (mkstemp's pattern): short, so
// that a file beside a target of the longest name the folder allows can still be made.
inline constexpr const char* TemporaryFileName = ".zorbix-XXXXXX";

// Creates a file exclusively from pattern (as mkstemp does: its last six characters, XXXXXX,
// become the name's) and registers it, with the ending signals held off meanwhile, so that none
// can come between and leave the file behind. Gives the descriptor, or -1 with errno set; slot
// is where the path is registered, -1 when every slot is taken or the path too long (the file
// is made all the same).
int CreateTemporaryFile(std::string& pattern, int& slot);
// The same for a file of TemporaryFileName in folder; path gets its name.
int CreateTemporaryFileIn(const std::string& folder, std::string& path, int& slot);
// The file in slot is no longer the process's to remove: its owner removed it or gave it a name
// of its own (unregistered after the rename: a signal in between finds the old name gone).
void UnregisterTemporaryFile(int slot);

// Installs the policy for every ending signal whose action is still the default (a signal the
// program was started with ignored stays ignored), and for the program's exit; the program's
// start calls it once.
void RemoveTemporaryFilesOnEndingSignals();

} // namespace zorbix
