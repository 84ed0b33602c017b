#pragma once
// What printed pages are drawn on: a printer's page in a print job, or a page of the preview.
// Positions are logical units, the listing view's screen pixels, which the device maps onto its
// page; so a printed line has the size it has on screen, whatever the printer's resolution.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/log_font.h"
#include "base/output_target.h"

namespace zorbix {

enum class PageOrientation : std::uint16_t { Portrait = 1, Landscape = 2 };

// The printer's page as its device reports it.
struct PageGeometry {
    std::uint32_t DotsPerInchX = 0, DotsPerInchY = 0;
    std::uint32_t Width = 0, Height = 0; // the printable area in device pixels
    PageOrientation Orientation = PageOrientation::Portrait;
    // The whole sheet and where the printable area lies on it, in device pixels; a paper of 0 is
    // the printable area itself.
    std::uint32_t PaperWidth = 0, PaperHeight = 0;
    std::uint32_t PrintableLeft = 0, PrintableTop = 0;
};

class PageDevice {
  public:
    virtual ~PageDevice() = default;
    virtual PageGeometry Geometry() const = 0;
    // Takes the font for the text that follows; gives its row height (height plus leading) in
    // logical units, 0 when the device cannot tell.
    virtual std::uint32_t SelectFont(const LogFont& font) = 0;
    // Maps a logical page of width x height units onto the device's page.
    virtual void SetLogicalPage(double width, double height) = 0;
    // Draws 8-bit text in black, the top of its row at y.
    virtual void DrawText(std::int32_t x, std::int32_t y, std::string_view text) = 0;
};

// A printer, and once started the job that prints on it.
class PrintJob : public PageDevice {
  public:
    // Opens the job and its "Printing" progress; false when it cannot start.
    virtual bool Start(std::string_view title) = 0;
    // Begins the next page (the first call the first page); false when it cannot.
    virtual bool BeginPage() = 0;
    // Shows how many of the job's pages are done; false once the user cancelled.
    virtual bool Progress(std::uint32_t done, std::uint32_t total) = 0;
    // Completes the job; false when it failed.
    virtual bool Finish() = 0;
    // Ends a job that will not complete: nothing half-written is left behind.
    virtual void Abort() = 0;
    // How often the pages are sent: the copies the device cannot make itself.
    virtual std::uint32_t RepeatCopies() const = 0;

    // What a job that writes a file (a PDF) must not write over; given before Start.
    virtual void Protect(const ProtectedFiles&) {}
    // Why a job that writes a file failed to start or finish: the file and the reason, or the
    // refusal. Nothing named when the job writes no file or failed otherwise.
    struct FileFailure {
        std::string Path;
        Refusal Refused = Refusal::None;
        std::string Reason;
    };
    virtual FileFailure FailedFile() const { return {}; }
};

// The listing's pages as the print preview shows them.
class PreviewSource {
  public:
    virtual ~PreviewSource() = default;
    virtual std::uint32_t PageCount() const = 0;
    // The page the preview opens on: the first one the view shows.
    virtual std::uint32_t FirstPage() const = 0;
    // Draws a page exactly as a print job prints it.
    virtual void DrawPage(PageDevice& device, std::uint32_t page) = 0;
    // The Print command, from the preview's own button; the page division may change.
    virtual void Print() = 0;
};

} // namespace zorbix
