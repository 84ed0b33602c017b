#pragma once
// The printer object: made on first need for the system's default printer (a PDF file when the
// system has none), kept with the user's choices of printer and paper, and replaced only when the
// system's default printer changed or the chosen printer went away.
#include <QPrinter>
#include <memory>

#include "output/printer_choice.h"

namespace zorbix {

class QtPrinter {
  public:
    // The printer that prints now. Shared: a window that keeps it (the preview) still has it when
    // a later look replaces it.
    std::shared_ptr<QPrinter> Current();
    // The user chose the printer that Current() has now (in the print or print setup dialog).
    void KeepChoice();

  private:
    std::shared_ptr<QPrinter> Printer_;
    PrinterChoice Choice_;
};

} // namespace zorbix
