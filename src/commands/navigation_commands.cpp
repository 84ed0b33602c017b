/*
 * Moves the listing's top line to the code start, the entry point, a page or a typed address, or
 * along the jump or call that the top line shows. Navigation keeps the ways back: a single line
 * for jumps in JumpBack, a bounded stack for calls in Calls. Typed addresses go through a flat or
 * a segmented dialog, which comes back until an entry is accepted or the user cancels.
 */
#include "commands/navigation_commands.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "base/hex_text.h"
#include "view/jump_targets.h"
#include "view/pages.h"

namespace zorbix {

namespace {

// Where the pointer goes after a goto, so it does not hide the line brought to the top.
constexpr int PointerNudge = 26;

void ErrorMessage(CommandContext& c, const std::string& text) {
    c.Ui.Beep();
    ShowMessage(c.Ui, "Error", text);
}

// The enablers and the handlers both ask here, so a command is enabled exactly when its handler
// would find a target in the current top line.
std::optional<CodeAddress> TopLineTarget(const DisassemblyState& s, Transfer kind) {
    if (!s.View.ListingShown) return std::nullopt;
    return TransferTarget(s.View.TopLineText, s.Image, kind);
}

// The address typed into the flat dialog, in the listing's digits; none, after the message, for
// text that is no hexadecimal number.
std::optional<CodeAddress> TypedFlatAddress(CommandContext& c, ListingKind kind, const std::string& text) {
    bool error = false;
    const std::uint64_t typed =
        kind == ListingKind::Flat64 ? HexTextToNumber64(text, error) : HexTextToNumber(text, error);
    if (!error) return FlatAddress(kind, typed);
    ErrorMessage(c, "Code Offset Entry " + text + " Is An Invalid Hex Number");
    return std::nullopt;
}

// Flat listings. A 64-bit listing's addresses are RVAs: the dialog shows and takes them with the
// 64-bit base, in 16 digits, and they are clamped before the base is taken off again.
void GotoLocation32(CommandContext& c) {
    DisassemblyState& s = c.State;
    const WalkState& walk = s.Walk;
    const ListingKind kind = s.Listing.Kind;
    const std::uint64_t base = s.Image.ImageBase64;
    const CodeAddress lowest = FlatAddress(kind, base + walk.CodeStartAddress);
    const CodeAddress highest = FlatAddress(kind, base + s.Listing.WalkEndAddress);
    // Formatted once, before the loop: after a refused entry the dialog opens again with the last
    // accepted location, not with the refused text.
    const std::string shown = AddressText(FlatAddress(kind, s.Navigation.GotoLocation.Offset));
    for (;;) {
        GotoLineData dialog{shown, kind == ListingKind::Flat64};
        if (c.Ui.GotoLineDialog(dialog) != Answer::Ok) return;
        const std::optional<CodeAddress> typed = TypedFlatAddress(c, kind, dialog.OffsetText);
        if (!typed) continue;
        // The clamp comes before the subtraction, so an entry below the base cannot wrap around.
        // With base 140000000 and code from 1000 (hex), typing 140000500 is raised to 140001000
        // and gives 1000. The upper limit is applied last and wins if the two ever cross.
        std::uint32_t a = static_cast<std::uint32_t>(std::min(std::max(*typed, lowest), highest).Offset - base);
        // An address in the gap between the two objects goes back to the end of the first: with a
        // last address of 1FFF and a second start of 3000, 2500 becomes 1FFF. A second start of 0
        // never matches.
        if (a > walk.FirstObjectLastAddress && a < walk.SecondObjectStartAddress) a = walk.FirstObjectLastAddress;
        s.Navigation.GotoLocation = FlatAddress(kind, base + a);
        c.Ui.MovePointerDown(PointerNudge);
        // Nearest, because a typed address need not be the start of a line; Execute Jump and
        // Execute Call ask for Exact.
        GotoCodeAddress(NavigationOf(s), c.Ui, s.Navigation.GotoLocation, AddressMatch::Nearest);
        return;
    }
}

// 16-bit listings: the entries go into the dialog's next values as they are read, also when a
// later one is refused.
void GotoLocation16(CommandContext& c) {
    DisassemblyState& s = c.State;
    // A reference into the navigation state, so each assignment below outlives the dialog. Typing
    // offset 12 and segment 0 is refused, but after Cancel the next use of the command starts with
    // "0012" and "0000".
    CodeAddress& at = s.Navigation.GotoLocation;
    char offsetText[24], segmentText[16];
    std::snprintf(offsetText, sizeof offsetText, "%04llX", static_cast<unsigned long long>(at.Offset));
    std::snprintf(segmentText, sizeof segmentText, "%04lu", static_cast<unsigned long>(at.Segment));
    at.Kind = ListingKind::Seg16;
    for (;;) {
        GotoNELineData dialog{offsetText, segmentText};
        if (c.Ui.GotoNELineDialog(dialog) != Answer::Ok) return;
        bool error = false;
        at.Offset = HexTextToNumber(dialog.OffsetText, error);
        if (error) {
            ErrorMessage(c, "Code Offset Entry " + dialog.OffsetText + " Is An Invalid Hex Number");
            continue;
        }
        // The segment is read as decimal and the offset as hex: "10" in both fields means offset
        // 0x10 of segment 10.
        at.Segment = DecimalTextToNumber(dialog.SegmentText);
        if (at.Segment == 0) {
            ErrorMessage(c, "Code Segment Entry " + dialog.SegmentText + " Is Not a Valid Code Segment Number");
            continue;
        }
        c.Ui.MovePointerDown(PointerNudge);
        // A number past the last object is cut to it: with 5 objects, 9 becomes 5. If that one is
        // no code segment, the message below still names the 9 that was typed.
        at.Segment = std::min<std::uint32_t>(at.Segment, s.Image.ObjectCount);
        const std::optional<std::uint32_t> length = CodeSegmentLength(s.Image, s.Walk, at.Segment);
        if (!length) {
            ErrorMessage(c, "Code Segment Entry " + dialog.SegmentText + " Is An Invalid Code Segment Number");
            continue;
        }
        // Offsets are 16 bits wide, also for a COM file's last byte.
        const std::uint32_t highest = std::min<std::uint32_t>(*length + s.Image.CodeRva, 0xFFFF);
        // With CodeRva 0x100 and a length of 0x50, offsets from 0x100 to 0x150 are kept, 0 becomes
        // 0x100 and 0x400 becomes 0x150. The inner min keeps the lower bound from passing the
        // upper one, which std::clamp requires.
        at.Offset = std::clamp<std::uint64_t>(at.Offset, std::min(s.Image.CodeRva, highest), highest);
        GotoCodeAddress(NavigationOf(s), c.Ui, at, AddressMatch::Nearest);
        return;
    }
}

} // namespace

bool ListingAndWorkingFile(const DisassemblyState& s) { return s.View.ListingShown && s.Listing.WorkingFile.Fd() >= 0; }
bool ListingShownEnabled(const DisassemblyState& s) { return s.View.ListingShown; }
bool EntryPointEnabled(const DisassemblyState& s) { return ListingAndWorkingFile(s) && s.Listing.EntryPointLineKnown; }
bool JumpEnabled(const DisassemblyState& s) { return TopLineTarget(s, Transfer::Jump).has_value(); }
bool ReturnFromJumpEnabled(const DisassemblyState& s) {
    return s.Navigation.JumpBack.has_value() && s.View.ListingShown;
}
bool CallEnabled(const DisassemblyState& s) { return TopLineTarget(s, Transfer::Call).has_value(); }
bool ReturnFromCallsEnabled(const DisassemblyState& s) { return s.Navigation.Calls.Depth > 0 && s.View.ListingShown; }

void GotoCodeStartCommand(CommandContext& c) {
    MoveTopLine(c.State.View, c.State.Listing, c.State.Listing.CodeListingLine);
    c.Ui.Repaint();
}

void GotoEntryPointCommand(CommandContext& c) {
    // EntryPointLine counts only while EntryPointLineKnown is set; EntryPointEnabled tests that,
    // this handler does not.
    MoveTopLine(c.State.View, c.State.Listing, c.State.Listing.EntryPointLine);
    c.Ui.Repaint();
}

void GotoPageCommand(CommandContext& c) {
    ViewState& v = c.State.View;
    const std::uint32_t lines = c.State.Listing.LineCount;
    char shown[16];
    // With pages 3 and 4 both in view, the dialog starts with the later one, padded to "   4".
    std::snprintf(shown, sizeof shown, "%4lu",
                  static_cast<unsigned long>(VisiblePagesFor(v.TopLine, v.LinesPerScreen, v.LinesPerPage, lines).Last));
    GotoPageData dialog{shown};
    if (c.Ui.GotoPageDialog(dialog) != Answer::Ok) return;
    MoveTopLine(v, c.State.Listing, PageTopLine(dialog.PageText, v, lines));
    c.Ui.Repaint();
}

void GotoCodeLocationCommand(CommandContext& c) {
    if (KindOfListing(c.State.Image) == ListingKind::Seg16)
        GotoLocation16(c);
    else
        GotoLocation32(c);
}

void ExecuteJumpCommand(CommandContext& c) {
    DisassemblyState& s = c.State;
    const std::optional<CodeAddress> target = TopLineTarget(s, Transfer::Jump);
    if (!target) return;
    // Taken before the goto, which changes TopLine.
    const std::uint32_t from = s.View.TopLine;
    c.Ui.MovePointerDown(PointerNudge);
    s.Navigation.JumpBack.reset();
    if (GotoCodeAddress(NavigationOf(s), c.Ui, *target, AddressMatch::Exact)) s.Navigation.JumpBack = from;
}

void ReturnFromJumpCommand(CommandContext& c) {
    std::optional<std::uint32_t>& back = c.State.Navigation.JumpBack;
    if (!back) return;
    MoveTopLine(c.State.View, c.State.Listing, *back);
    // back refers to the stored value, so it is emptied only after the move has read it.
    back.reset();
    c.Ui.Repaint();
}

void ExecuteCallCommand(CommandContext& c) {
    DisassemblyState& s = c.State;
    const std::optional<CodeAddress> target = TopLineTarget(s, Transfer::Call);
    if (!target) return;
    c.Ui.MovePointerDown(PointerNudge);
    const std::uint32_t from = s.View.TopLine;
    // A failed call leaves the stack as it was, unlike a failed jump.
    if (!GotoCodeAddress(NavigationOf(s), c.Ui, *target, AddressMatch::Exact)) return;
    // A full stack gives its newest entry to this call.
    ReturnStack& calls = s.Navigation.Calls;
    // Depth is both the count and the index of the newest entry: the first call makes it 1 and
    // fills Lines[1], and slot 0 is not used. At MaxReturnDepth it stops growing.
    calls.Depth = std::min(calls.Depth + 1, MaxReturnDepth);
    calls.Lines[calls.Depth] = from;
}

void ReturnFromCallsCommand(CommandContext& c) {
    ReturnStack& calls = c.State.Navigation.Calls;
    if (calls.Depth == 0) return;
    // Read before Depth goes down, since Depth still points at the newest entry.
    MoveTopLine(c.State.View, c.State.Listing, calls.Lines[std::min(calls.Depth, MaxReturnDepth)]);
    calls.Depth -= 1;
    c.Ui.Repaint();
}

} // namespace zorbix
