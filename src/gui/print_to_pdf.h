#pragma once
// zorbix --print-to-pdf OUT.pdf [--pages FIRST-LAST] INPUT: the listing of INPUT printed to a PDF
// file without a window, through the same page function as the Print command, on the default
// page with the settings' font.
#include <optional>
#include <string>
#include <vector>

#include "listing/walk_plan.h"
#include "output/printed_page.h"

namespace zorbix {

inline constexpr const char* PrintToPdfOption = "--print-to-pdf";

struct PrintToPdfRequest {
    std::string Output, Input;
    std::optional<PageRange> Pages; // every page when not given
    FlatWalkPlan WalkPlan;          // how the load walks flat code on the cores
};

// The request in the arguments after the program's name; nullopt when they do not form one.
std::optional<PrintToPdfRequest> ParsePrintToPdf(const std::vector<std::string>& args);
extern const char* const PrintToPdfUsage;

// Loads the input and prints it; messages go to stderr as "Title: text". Needs a
// QGuiApplication. The exit status: 0 printed, 1 failed.
int PrintToPdf(const PrintToPdfRequest& request);

} // namespace zorbix
