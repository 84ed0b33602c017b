#pragma once
// The core reaches the user only through this interface: the GUI shell implements it with
// widgets, the batch tool with stderr and its options, the tests with a scripted host.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/control_kind.h"
#include "base/page_device.h"

namespace zorbix {

enum class MessageKind { Info, Question };
enum class Answer { Ok, Yes, No, Cancel };

// Data transfer of the raw-binary dialog: the offset text as typed and the 16-bit box.
struct RawBinaryDialogData {
    std::string OffsetText;
    bool Check16Bit = false;
};

// One entry of the open dialog's file types: its text and the name patterns it matches.
struct FileFilter {
    std::string Text;
    std::vector<std::string> Patterns;
};

// Data transfer of the open-file dialog. Path comes back whole; FilterIndex counts from 1.
struct OpenFileDialogData {
    std::string Title;
    std::vector<FileFilter> Filters;
    std::uint32_t FilterIndex = 1;
    std::string InitialDir;
    std::string Path;
};

// Data transfer of the save-file dialog: it starts in InitialDir with Path as the name offered
// and gives back the chosen name whole. The folder must exist; AskBeforeOverwrite has the dialog
// ask before an existing file is chosen.
struct SaveFileDialogData {
    std::vector<FileFilter> Filters;
    std::string InitialDir;
    std::string Path;
    bool AskBeforeOverwrite = true;
};

// Data transfer of the print dialog: the page range it opens with, and the one chosen.
struct PrintDialogData {
    std::string DocumentTitle; // names a PDF file that has no name yet
    std::uint32_t FromPage = 1, ToPage = 1, MinPage = 1, MaxPage = 1;
    bool AllPages = false; // "All" chosen
};

// Data transfer of the font dialog, in its own units (points, style names).
struct FontDialogData {
    std::string FaceName;
    double PointSize = 0;
    std::int32_t Weight = 400;
    bool Italic = false, Underline = false, StrikeOut = false;
    std::string StyleText;     // the style name shown, and the one chosen
    bool UseStyleText = false; // the style name, not weight and italic, picks the style shown
    bool FixedPitchOnly = false;
};

// Data transfer of the Goto Page dialog: the page number as typed.
struct GotoPageData {
    std::string PageText;
};

// Data transfer of the 32-bit Goto Code Location dialog: the address in hexadecimal. For a
// 64-bit listing the dialog takes 16 digits and names itself "(64 Bit)".
struct GotoLineData {
    std::string OffsetText;
    bool Listing64 = false;
};

// Data transfer of the 16-bit Goto Code Location dialog: offset in hexadecimal, segment in decimal.
struct GotoNELineData {
    std::string OffsetText;
    std::string SegmentText;
};

// What the modeless Find dialog shows and sends back with each request.
struct FindDialogData {
    std::string Text;
    bool MatchCase = false;
    bool Down = true;
};

// The modeless lists of names to search the listing for.
enum class ListWindow { Imports, Exports, Strings, Resources };

struct ListWindowData {
    ListWindow Kind = ListWindow::Imports;
    std::string Caption;
    std::string HelpText;
    std::vector<std::string> Entries; // in the order shown
};

// The two modeless hex displays.
enum class HexWindow { Code, Data };

// What a hex display shows: its caption, its rows in address order, and which buttons of the
// data display can be pressed.
struct HexWindowContent {
    std::string Caption;
    std::vector<std::string> Rows;
    bool PageBack = false, PageForward = false, SegmentBack = false, SegmentForward = false;
};

// The modal About box: its caption, the program's name, the version line, the two copyright
// lines and the build line.
struct AboutBoxData {
    std::string Caption, Title, Version, Copyright, SpecialBuild;
};

// A dialog template's font, which the window measures for the dialog's base units.
struct DialogFont {
    std::u16string Name;
    int PointSize = 8;
    int Weight = 400;
    bool Italic = false;
};

// A font's average character width and character height in pixels, from which dialog units
// become pixels.
struct DialogBaseUnits {
    int Width = 0, Height = 0;
    friend bool operator==(const DialogBaseUnits&, const DialogBaseUnits&) = default;
};

// One control of a drawn dialog, in pixels of its client area.
struct DrawnControl {
    ControlKind Kind = ControlKind::Custom;
    std::uint32_t Id = 0;
    int X = 0, Y = 0, Width = 0, Height = 0;
    std::u16string Text;  // its text; a custom control's class name; a picture's resource
    std::string Hint;     // what pointing at it shows: id and class
    bool Default = false; // a default push button
    bool Multiline = false;
    bool Vertical = false; // a scroll bar
    bool Picture = false;  // a static that shows an icon or a bitmap
};

// A dialog as its program would lay it out: its caption, its client area and its controls.
struct DialogDrawing {
    std::u16string Caption;
    std::string Title; // the window's title, naming the dialog
    DialogFont Font;
    int Width = 0, Height = 0;
    std::vector<DrawnControl> Controls;
};

class Host {
  public:
    virtual ~Host() = default;
    // A message box with an OK button (Info) or Yes/No and the question icon (Question).
    virtual Answer Message(std::string_view title, std::string_view text, MessageKind kind) = 0;
    // A failure to open or write a file: the message, with what failed (a path) and the system's
    // reason where the host has room for them (the batch tools give them a line of their own).
    // Without a reason the text says why and the window names the file under it.
    virtual void Failure(std::string_view title, std::string_view text, std::string_view /*what*/,
                         std::string_view /*reason*/) {
        Message(title, text, MessageKind::Info);
    }
    virtual void Beep() = 0;
    virtual void StatusText(std::string_view text) = 0;
    virtual void ProgressBegin() = 0;
    virtual void ProgressSet(unsigned percent) = 0;
    virtual void ProgressEnd() = 0;
    virtual void WaitCursor(bool on) = 0;
    virtual void Repaint() = 0;
    // The modal raw-binary dialog; Ok when it was closed with OK, the data updated.
    virtual Answer RawBinaryDialog(RawBinaryDialogData& data) = 0;
    // The modal open-file dialog of an existing file; Ok with Path and FilterIndex set.
    virtual Answer OpenFileDialog(OpenFileDialogData& data) = 0;
    // The modal save-file dialog; Ok with Path set.
    virtual Answer SaveFileDialog(SaveFileDialogData& data) = 0;

    // The modal print dialog on the current printer; Ok with the range chosen (the printer and
    // its paper may have changed too).
    virtual Answer PrintDialog(PrintDialogData& data) = 0;
    // The modal print setup dialog: printer, paper and orientation.
    virtual void PrintSetupDialog() = 0;
    // The current printer, as a job not yet started; null when there is none.
    virtual std::unique_ptr<PrintJob> Printer() = 0;
    // The modal print preview over the main window, until its Done button.
    virtual void PrintPreview(PreviewSource& source) = 0;
    // The modal font dialog; Ok with the data updated.
    virtual Answer FontDialog(FontDialogData& data) = 0;
    // The view font's description changed: the view makes the font and measures its rows anew.
    virtual void PrepareSurface() = 0;

    // The navigation dialogs and windows. A host without windows (the batch tool) keeps these:
    // every dialog answers Cancel, nothing opens, a list's message is an ordinary one.
    // The modal goto dialogs; Ok when closed with OK, the texts updated.
    virtual Answer GotoPageDialog(GotoPageData&) { return Answer::Cancel; }
    virtual Answer GotoLineDialog(GotoLineData&) { return Answer::Cancel; }
    virtual Answer GotoNELineDialog(GotoNELineData&) { return Answer::Cancel; }
    // Moves the mouse pointer down by pixels, where the window system lets a program do so.
    virtual void MovePointerDown(int) {}
    // The modeless Find dialog: it reports back through FindDialogMessage (search_commands.h).
    virtual void ShowFindDialog(const FindDialogData&) {}
    virtual void CloseFindDialog() {}
    // Sets the open Find dialog's caption and shows it at once.
    virtual void FindDialogCaption(std::string_view) {}
    // The modeless list windows: they report double-clicks and closing through search_commands.h.
    virtual void ShowListWindow(const ListWindowData&) {}
    virtual void CloseListWindow(ListWindow) {}
    // An OK message owned by an open list window.
    virtual void ListMessage(ListWindow, std::string_view title, std::string_view text) {
        Message(title, text, MessageKind::Info);
    }

    // The hex displays: opened empty (or raised when open), shown with new rows, closed. A host
    // without windows keeps these.
    virtual void OpenHexWindow(HexWindow) {}
    virtual void ShowHexWindow(HexWindow, const HexWindowContent&) {}
    virtual void CloseHexWindow(HexWindow) {}
    // The help window: opened (or raised) at the help file's topic with this key; it asks the
    // core for the pages it shows. Closed when the program ends.
    virtual void ShowHelp(std::string_view) {}
    virtual void CloseHelp() {}
    // The context help cursor over every window of the program, or the usual ones again.
    virtual void HelpCursor(bool) {}
    // The modal About box.
    virtual void AboutBox(const AboutBoxData&) {}
    // Show Dialog: the choice of a dialog, by its row in names; the base units of its font; the
    // modeless window that draws it, one at a time.
    virtual std::optional<std::size_t> ChooseDialog(const std::vector<std::string>&) { return std::nullopt; }
    virtual DialogBaseUnits MeasureDialogFont(const DialogFont&) { return {6, 13}; }
    virtual void ShowDialogDrawing(const DialogDrawing&) {}
    virtual void CloseDialogDrawing() {}
};

// Shows an OK message; the usual way the core reports a failure.
inline void ShowMessage(Host& host, std::string_view title, std::string_view text) {
    host.Message(title, text, MessageKind::Info);
}

} // namespace zorbix
