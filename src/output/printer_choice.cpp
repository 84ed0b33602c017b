/*
 * Compares the remembered choice with the system's present printers, and rewrites it only when the
 * default has changed or the chosen printer is gone.
 */
#include "output/printer_choice.h"

#include <algorithm>

namespace zorbix {

namespace {

bool Available(const std::vector<std::string>& available, std::string_view name) {
    return std::find(available.begin(), available.end(), name) != available.end();
}

// The system's default, or a PDF file when the system names none that is there.
std::string DefaultPrinter(std::string_view systemDefault, const std::vector<std::string>& available) {
    return Available(available, systemDefault) ? std::string(systemDefault) : std::string();
}

} // namespace

bool ReconcilePrinter(PrinterChoice& c, std::string_view systemDefault, const std::vector<std::string>& available) {
    // Until Made is set, the first call takes the default whatever Name holds.
    const bool defaultChanged = !c.Made || systemDefault != c.SeenDefault;
    const bool chosenGone = !c.Name.empty() && !Available(available, c.Name);
    if (!defaultChanged && !chosenGone) return false;
    c.Made = true;
    // Kept even when that default is not available, so the same missing default does not count as
    // a change next time.
    c.SeenDefault = systemDefault;
    c.Name = DefaultPrinter(systemDefault, available);
    return true;
}

} // namespace zorbix
