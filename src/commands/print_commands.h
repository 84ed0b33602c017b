#pragma once
// The commands of printing: Print, Print Setup and Print Preview.
#include "commands/command_context.h"
#include "output/printed_page.h"

namespace zorbix {

// The print dialog on the pages the view shows, then the chosen pages; the page division is
// measured again afterwards, since another printer or paper may have been chosen.
void PrintCommand(CommandContext& c);
// The print setup dialog; the page division measured again.
void PrintSetupCommand(CommandContext& c);
// The modal preview, opening on the first page the view shows.
void PrintPreviewCommand(CommandContext& c);

// The listing's pages for the preview, drawn by the print job's own page function; its Print
// button runs PrintCommand.
class ListingPreview : public PreviewSource {
  public:
    explicit ListingPreview(CommandContext& c) : C_(c) {}
    std::uint32_t PageCount() const override;
    std::uint32_t FirstPage() const override;
    void DrawPage(PageDevice& device, std::uint32_t page) override;
    void Print() override { PrintCommand(C_); }

  private:
    CommandContext& C_;
    PrintedPage Rows_;
};

// Printing to a PDF file is always there, so a printer is never missing.
inline bool PrinterReady(const DisassemblyState&) { return true; }

} // namespace zorbix
