#pragma once
// The batch tool's command line.
#include <optional>
#include <string>

#include "app/raw_start.h"

namespace zorbix {

struct Options {
    RawStartArguments Raw; // --offset, --16 and --32
    std::string Output;    // empty: stdout
    std::string Input;
    bool CrossReferences = true; // --no-xrefs: the classic listing
    bool Project = false;        // Output saved as the Save command saves it, with its project file
    bool Help = false;
    bool Version = false;
};

extern const char* const UsageText;

// The options of argv, or nothing for a usage error, with problem naming what is wrong where
// the usage alone would not say it. --help and --version end the parse.
std::optional<Options> ParseArguments(int argc, char** argv, std::string& problem);

} // namespace zorbix
