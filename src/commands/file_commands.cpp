#include "commands/file_commands.h"

#include <filesystem>

#include "analysis/input_file.h"
#include "app/analyse_file.h"
#include "app/raw_start.h"
#include "app/settings.h"
#include "commands/shell_texts.h"
#include "output/open_project.h"
#include "output/page_measure.h"
#include "output/project_names.h"
#include "output/save_listing.h"
#include "view/listing_attach.h"
#include "view/status_text.h"

namespace zorbix {

namespace {

constexpr const char* FilterList =
    "exe/386/com/drv/dll/fon/mpd/vbx/vxd Files(*.exe/*.386/*.com/*.drv/*.dll/*.fon/*.mpd/*.vbx/*.vxd)|"
    "*.exe;*.386;*.com;*.drv;*.dll;*.fon;*.mpd;*.vbx;*.vxd|exe Files(*.exe)|*.exe|386 Files(*.386)|*.386|"
    "com Files(*.com)|*.com|dll Files(*.dll)|*.dll|drv Files(*.drv)|*.drv|fon Files(*.fon)|*.fon|"
    "mpd Files(*.mpd)|*.mpd|vbx Files(*.vbx)|*.vbx|vxd Files(*.vxd)|*.vxd|All Files(*.*)|*.*|";

// Splits a list of "name|patterns|" pairs. Each round takes the text up to the first bar as the
// name and the text up to the second as the patterns, which are cut at semicolons. For "opj
// Files(*.opj)|*.opj|" bar is 16 and next is 22, so the one pattern is "*.opj" and nothing is left
// after the final bar to start another entry.
std::vector<FileFilter> ParseFilters(std::string_view list) {
    std::vector<FileFilter> out;
    while (!list.empty()) {
        const std::size_t bar = list.find('|');
        const std::size_t next = bar == std::string_view::npos ? list.size() : list.find('|', bar + 1);
        FileFilter f{std::string(list.substr(0, bar)), {}};
        std::string_view patterns = list.substr(bar + 1, next - bar - 1);
        while (!patterns.empty()) {
            const std::size_t semi = patterns.find(';');
            f.Patterns.emplace_back(patterns.substr(0, semi));
            patterns = semi == std::string_view::npos ? std::string_view() : patterns.substr(semi + 1);
        }
        out.push_back(std::move(f));
        list = next >= list.size() ? std::string_view() : list.substr(next + 1);
    }
    return out;
}

constexpr const char* SaveFilterList = "Asm List Files(*.alf)|*.alf|All Files(*.*)|*.*|";
constexpr const char* ProjectFilterList = "opj Files(*.opj)|*.opj|";

std::string CurrentDirectory() {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::current_path(ec);
    return ec ? std::string() : dir.string();
}

// The folder of a whole path: where the next open dialog starts, and where a program's working
// file goes.
std::string FolderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }

void SaveOpenSettings(const SettingsRecord& settings, IniFile& ini, const std::string& path, Host& host) {
    ini.Set("Directory", "LastDir", FolderOf(path));
    ini.Set("FILE FILTER", "Filter", std::to_string(settings.FilterIndex));
    SaveSettings(ini, host);
}

std::string LastDirectory(const IniFile& ini) {
    return ini.GetString("Directory", "LastDir", CurrentDirectory(), std::string::npos);
}

// The listing just loaded, shown from line 0 with its pages measured on the printer.
void ShowLoadedListing(CommandContext& c) {
    AttachListing(c.State.View, c.State.Listing);
    MeasurePages(c.State, c.Ui);
    c.Ui.Repaint();
}

// A project failed to open leaves the listing, its windows and the view as they were; one that
// opens closes the previous listing's windows.
void LoadChosenProject(CommandContext& c, const std::string& path) {
    if (!OpenProjectFile(c.State, c.Ui, path)) return c.Ui.Repaint();
    CloseModelessWindows(c);
    ShowLoadedListing(c);
}

// The name must be longer than the extension itself: "a.opj" has five characters and is compared
// from position 1, while a bare ".opj" does not count as a project.
bool IsProjectFileName(const std::string& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, ".opj") == 0;
}

// The load of a chosen file, from opening it to the attached listing.
void LoadChosenFile(CommandContext& c, const std::string& path, IniFile* dialogSettings,
                    const std::optional<RawStartArguments>& given) {
    DisassemblyState& s = c.State;
    s.Listing.LoadedFromProject = false;
    s.Input.InputFile.reset();
    std::string whyNot;
    const bool opened = OpenInputFile(s.Input, path, &whyNot);
    if (dialogSettings) SaveOpenSettings(s.Settings, *dialogSettings, path, c.Ui);
    if (!opened) {
        ShowMessage(c.Ui, "Error", "Could Not Get File Handle\n\n" + path + ": " + whyNot);
        if (!s.View.ListingShown) c.Ui.StatusText(StartStatusText);
        return;
    }
    CloseModelessWindows(c);
    c.Ui.Repaint();
    c.Ui.StatusText("Loading File " + s.Input.InputTitle);
    // The previous listing goes at once: the logo shows while the raw-binary question is asked
    // and the file loads, and a cancelled question leaves nothing of it to go back to.
    ResetViewForLoad(s.View);
    ResetNavigationForLoad(s.Navigation);
    c.Ui.Repaint();

    LoadRequest request = LoadFrom(FolderOf(path));
    request.WalkPlan = c.WalkPlan;
    request.CrossReferences = s.Settings.CrossReferences;
    if (!SettleRawStart(c.Ui, s.Input, given, s.Settings.RawBinary16BitChoice, request.Raw) ||
        !AnalyseFile(s, c.Ui, request)) {
        s.Listing.ListingUnsaved = false;
        s.Input.InputFile.reset();
        c.Ui.StatusText(StartStatusText); // the logo asks for another file
        c.Ui.Repaint();
        return;
    }
    s.Listing.ListingUnsaved = true;
    ShowLoadedListing(c);
}

// Asked before an unsaved listing makes way for another; true to go on.
bool MayReplaceListing(CommandContext& c, const char* question) {
    // The flag is tested first, so the question appears only for unsaved text; an answer other
    // than Yes stops the command.
    return !c.State.Listing.ListingUnsaved ||
           c.Ui.Message("Orlenix Message", question, MessageKind::Question) == Answer::Yes;
}

} // namespace

const std::vector<FileFilter>& OpenFileFilters() {
    static const std::vector<FileFilter> filters = ParseFilters(FilterList);
    return filters;
}

void OpenFileCommand(CommandContext& c) {
    DisassemblyState& s = c.State;
    if (!MayReplaceListing(c, "Disassembly Text Not Saved.\n\n   Open New File Anyway?")) return;
    IniFile ini;
    ini.Load(SettingsFilePath());
    OpenFileDialogData dialog;
    dialog.Title = "Select File to Disassemble";
    dialog.Filters = OpenFileFilters();
    const std::uint32_t filter = s.Settings.FilterIndex;
    dialog.FilterIndex = filter >= 1 && filter <= dialog.Filters.size() ? filter : 1;
    dialog.InitialDir = LastDirectory(ini);
    if (c.Ui.OpenFileDialog(dialog) != Answer::Ok) return;
    s.Settings.FilterIndex = dialog.FilterIndex;
    LoadChosenFile(c, dialog.Path, &ini, std::nullopt);
}

void OpenProjectCommand(CommandContext& c) {
    if (!MayReplaceListing(c, "Disassembly Text Not Saved.\n\n   Open New Project File Anyway?")) return;
    IniFile ini;
    ini.Load(SettingsFilePath());
    OpenFileDialogData dialog;
    dialog.Title = "Select Existing Project File";
    dialog.Filters = ParseFilters(ProjectFilterList);
    dialog.InitialDir = LastDirectory(ini);
    if (c.Ui.OpenFileDialog(dialog) != Answer::Ok) return;
    ini.Set("Directory", "LastDir", FolderOf(dialog.Path));
    SaveSettings(ini, c.Ui);
    LoadChosenProject(c, dialog.Path);
}

void SaveTextCommand(CommandContext& c) {
    const DisassemblyState& s = c.State;
    SaveFileDialogData dialog;
    dialog.Filters = ParseFilters(SaveFilterList);
    dialog.Path = DefaultTextFileName(s.Input.InputTitle);
    std::error_code ec;
    dialog.InitialDir = std::filesystem::absolute(s.Input.InputPath, ec).parent_path().string();
    if (c.Ui.SaveFileDialog(dialog) != Answer::Ok) return;
    SaveListing(c.State, c.Ui, dialog.Path);
    // Completed or Aborted stays in sight over the paints until the next command or move.
    HoldStatus(c.State.View);
}

bool SaveTextEnabled(const DisassemblyState& s) { return s.View.ListingShown && s.Listing.WorkingFile.Fd() >= 0; }

void OpenStartFile(CommandContext& c, const std::string& path, const std::optional<RawStartArguments>& given) {
    // Whole, as the open dialog gives it: its folder takes the working file.
    std::error_code ec;
    const std::filesystem::path whole = std::filesystem::absolute(path, ec);
    const std::string chosen = ec ? path : whole.string();
    if (IsProjectFileName(chosen))
        LoadChosenProject(c, chosen);
    else
        LoadChosenFile(c, chosen, nullptr, given);
}

void ExitCommand(CommandContext& c) {
    if (c.CloseMainWindow) c.CloseMainWindow();
}

bool CanCloseProgram(CommandContext& c) {
    const DisassemblyState& s = c.State;
    // Both flags must be set for the question: an unsaved listing that is not on screen does not
    // hold up the exit.
    if (!s.Listing.ListingUnsaved || !s.View.ListingShown) return true;
    return c.Ui.Message("Exit Message", "Disassembly Text Not Saved.\n\n      Exit Anyway?", MessageKind::Question) ==
           Answer::Yes;
}

} // namespace zorbix
