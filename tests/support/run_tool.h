#pragma once
// Runs a program of the project (the batch tool unless told) with arguments and collects its exit
// status, stdout and stderr.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace zorbix::test {

struct ToolRun {
    int Status = -1;
    std::string Out, Err;
};

inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// args are passed through the shell as written; the program runs in the current directory.
inline ToolRun RunProgram(const std::string& program, const std::string& args) {
    std::filesystem::path out = std::filesystem::temp_directory_path() / ("zorbix-run-" + std::to_string(::getpid()));
    std::string command = ShellQuote(program) + " " + args + " >" + ShellQuote(out.string() + ".out") + " 2>" +
                          ShellQuote(out.string() + ".err") + " </dev/null";
    int raw = std::system(command.c_str());
    ToolRun r;
    r.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.Out = ReadFileText(out.string() + ".out");
    r.Err = ReadFileText(out.string() + ".err");
    std::filesystem::remove(out.string() + ".out");
    std::filesystem::remove(out.string() + ".err");
    return r;
}

#ifdef ZORBIX_DASM_PATH
inline ToolRun RunTool(const std::string& args) { return RunProgram(ZORBIX_DASM_PATH, args); }
#endif

} // namespace zorbix::test
