#include "commands/font_commands.h"

#include "output/font_description.h"
#include "output/page_measure.h"

namespace zorbix {

void SelectFontCommand(CommandContext& c) {
    DisassemblyState& s = c.State;
    FontDialogData d = FontDialogFor(s.Settings, s.View.ScreenDotsPerInch);
    if (c.Ui.FontDialog(d) == Answer::Ok) ApplyFontDialog(s.Settings, d, s.View.ScreenDotsPerInch);
    c.Ui.PrepareSurface();
    MeasurePages(s, c.Ui);
    c.Ui.Repaint();
}

void SaveDefaultFontCommand(CommandContext& c) {
    // A settings file that cannot be written is told; the font stays for this run.
    SaveDefaultFont(c.State.Settings, c.Ui);
}

} // namespace zorbix
