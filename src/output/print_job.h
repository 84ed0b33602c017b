#pragma once
// Printing the listing's pages on a device: the print job with its progress, cancel and failures,
// and the one page function that the print job and the preview share.
#include <cstdint>

#include "base/host.h"
#include "base/page_device.h"
#include "output/printed_page.h"

namespace zorbix {

struct DisassemblyState;

inline constexpr const char* PrintErrorTitle = "Print Error";
inline constexpr const char* PrintFailedText = "Error encountered during print";
inline constexpr const char* PrintCanceledText = "Printing canceled";

// Lays a device out for printed pages: the view font selected and the logical page fitted to
// LinesPerPage rows. Gives the row height.
std::uint32_t PreparePageDevice(const DisassemblyState& s, PageDevice& device);
// Draws printed page `page` on a device that PreparePageDevice laid out; rows is scratch space.
void DrawPrintedPage(DisassemblyState& s, PageDevice& device, std::uint32_t rowHeight, std::uint32_t page,
                     PrintedPage& rows);

// Prints the pages of range on the current printer in the present page division, the copies the
// printer cannot make repeated. A job that cannot start, a page that cannot begin or a job that
// fails gives "Error encountered during print", a cancel "Printing canceled", both titled
// "Print Error", and leaves nothing half-written. True when every page was printed.
bool PrintPages(DisassemblyState& s, Host& ui, PageRange range);

} // namespace zorbix
