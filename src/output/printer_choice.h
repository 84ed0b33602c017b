#pragma once
// Which printer prints. The user's choice stays until the system's default printer changes or the
// chosen printer goes away; then the system's default takes over. An empty name is printing to a
// PDF file, which is always there.
#include <string>
#include <string_view>
#include <vector>

namespace zorbix {

struct PrinterChoice {
    std::string Name;
    std::string SeenDefault; // the system's default when last looked at
    bool Made = false;       // the printer was made (on first need)
};

// Brings the choice up to date with the system's printers; true when the printer is to be made
// anew for Name.
bool ReconcilePrinter(PrinterChoice& c, std::string_view systemDefault, const std::vector<std::string>& available);

} // namespace zorbix
