// The printer that prints across changes of the system's printers: the user's choice stays until
// the system's default changes or the chosen printer goes away.
#include "output/printer_choice.h"

#include <gtest/gtest.h>

namespace zorbix {
namespace {

TEST(PrinterChoice, TheUsersChoiceSurvivesUntilTheDefaultChangesOrThePrinterGoes) {
    struct Step {
        const char* What;
        const char* Choose; // the user's choice before the look, or null
        const char* Default;
        std::vector<std::string> Available;
        bool Remade;
        const char* Printer;
    };
    const std::vector<std::string> both = {"laser", "ink"};
    const Step steps[] = {
        {"first need: the system's default", nullptr, "laser", both, true, "laser"},
        {"nothing changed", nullptr, "laser", both, false, "laser"},
        {"the user chose another", "ink", "laser", both, false, "ink"},
        {"the default changed: it takes over", nullptr, "ink", both, true, "ink"},
        {"the user chose a PDF file", "", "ink", both, false, ""},
        {"a printer was added", nullptr, "ink", {"laser", "ink", "plotter"}, false, ""},
        {"the user chose the plotter", "plotter", "ink", {"laser", "ink", "plotter"}, false, "plotter"},
        {"the plotter went away", nullptr, "ink", both, true, "ink"},
        {"every printer went away", nullptr, "", {}, true, ""},
        {"a default that is not there: a PDF file", nullptr, "gone", {}, true, ""},
    };
    PrinterChoice c;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.What);
        if (s.Choose) c.Name = s.Choose;
        EXPECT_EQ(ReconcilePrinter(c, s.Default, s.Available), s.Remade);
        EXPECT_EQ(c.Name, s.Printer);
        EXPECT_TRUE(c.Made);
    }
}

} // namespace
} // namespace zorbix
