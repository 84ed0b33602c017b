#pragma once
// The help's state: where the help file is looked for, the topics once read, and the context help
// mode, in which the next command opens its topic instead of running.
#include <optional>
#include <string>

#include "view/help_book.h"

namespace zorbix {

struct HelpState {
    bool ContextHelpMode = false;
    std::string HelpFilePath;     // in the directory the program started in: the first place looked at
    std::string ProgramDir;       // beside the program, and ../share/zorbix/ from there, come next
    bool HelpOpened = false;      // the help window was shown during the run
    std::optional<HelpBook> Book; // read at the first request for a topic
};

} // namespace zorbix
