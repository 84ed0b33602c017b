#pragma once
// The batch tool's command line.
#include <optional>
#include <string>

namespace zorbix {

struct Options {
    std::string Offset = "00000000";
    std::optional<bool> SixteenBit;
    std::string Output; // empty: stdout
    std::string Input;
    bool Project = false; // Output saved as the Save command saves it, with its project file
    bool Help = false;
    bool Version = false;
};

extern const char* const UsageText;

// The options of argv, or nothing for a usage error. --help and --version end the parse.
std::optional<Options> ParseArguments(int argc, char** argv);

} // namespace zorbix
