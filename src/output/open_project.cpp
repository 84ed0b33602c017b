#include "output/open_project.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "app/analyse_file.h"
#include "base/regular_file.h"
#include "output/project_file.h"
#include "output/project_names.h"

namespace zorbix {

namespace {

// The listing text as a working file that nothing writes or deletes; closed, with the reason,
// when it cannot be opened.
WorkingFileHandle OpenProjectListing(const std::string& path, std::string& whyNot) {
    const RegularFile file = OpenRegularFile(path);
    if (file.Fd < 0) {
        whyNot = file.Reason;
        return {};
    }
    return WorkingFileHandle::Adopt(file.Fd, path, file.Size);
}

// Up to limit + 1 bytes of the opened project file, which it closes: one more than a sound
// project can have shows as a fault. False, with the reason, when the file cannot be read.
bool ReadProjectBytes(const RegularFile& file, std::uint64_t limit, std::vector<std::uint8_t>& out,
                      std::string& whyNot) {
    bool ok = true;
    try {
        out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(file.Size, limit + 1)));
    } catch (const std::bad_alloc&) {
        whyNot = std::strerror(ENOMEM);
        ok = false;
    }
    std::size_t got = 0;
    while (ok && got < out.size()) {
        const ssize_t n = ::read(file.Fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            whyNot = std::strerror(errno);
            ok = false;
        }
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    ::close(file.Fd);
    return ok;
}

// A state for a load beside s, with what a load keeps from one file to the next; the state of the
// modeless windows too, so that the closers of the load find them open.
std::unique_ptr<DisassemblyState> StateBeside(const DisassemblyState& s) {
    auto next = std::make_unique<DisassemblyState>();
    next->Settings = s.Settings;
    next->View = s.View;
    next->Navigation = s.Navigation;
    next->Hex = s.Hex;
    next->Help = s.Help;
    next->Image.DemangleNames = s.Image.DemangleNames;
    return next;
}

} // namespace

bool OpenProjectFile(DisassemblyState& s, Host& host, const std::string& projectPath) {
    const RegularFile projectFile = OpenRegularFile(projectPath);
    if (projectFile.Fd < 0) {
        ShowMessage(host, "Error", "Could Not Open Project File " + projectPath + ": " + projectFile.Reason);
        return false;
    }
    const std::string listingPath = ProjectListingPath(projectPath);
    std::string whyNot;
    WorkingFileHandle listing = OpenProjectListing(listingPath, whyNot);
    if (listing.Fd() < 0) {
        ::close(projectFile.Fd);
        ShowMessage(host, "Error", "Could Not Open the Project's Listing File " + listingPath + ": " + whyNot);
        return false;
    }
    std::vector<std::uint8_t> project;
    if (!ReadProjectBytes(projectFile, LargestProjectFile(listing.Size()), project, whyNot)) {
        ShowMessage(host, "Error", "Could Not Open Project File " + projectPath + ": " + whyNot);
        return false;
    }
    const ByteReader bytes{project.data(), project.size()};
    const std::optional<std::string> extension = ProjectInputExtension(bytes);
    if (!extension) {
        ShowMessage(host, "Error", ProjectFaultText(ProjectFault::CutShort, projectPath));
        return false;
    }

    std::unique_ptr<DisassemblyState> next = StateBeside(s);
    const std::string sourcePath = ProjectSourcePath(projectPath, *extension);
    if (!OpenInputFile(next->Input, sourcePath, &whyNot)) {
        ShowMessage(host, "Error", "Could Not Find Source File\n\n" + sourcePath + ": " + whyNot);
        return false;
    }
    if (const std::optional<ProgramRecord> saved = ProjectProgramRecord(bytes)) {
        if (const ProgramRecord now = ProgramRecordOf(next->Input); now != *saved) {
            ShowMessage(host, "Error", ProgramMismatchText(*saved, now, projectPath, sourcePath));
            return false;
        }
    }
    // Only the first four characters of a longer extension are kept.
    next->Input.InputExtension = *extension;
    next->Listing.LoadedFromProject = true;
    next->Listing.ProjectWorkingFile = std::move(listing);
    // The project's own record gives a raw binary's width after the load.
    const LoadRequest request{.Mode = LoadMode::HeadersOnly, .Raw = RawStart{ProjectRawStartOffset(bytes), false}};
    if (!AnalyseFile(*next, host, request)) return false;
    const ProjectFault fault = ReadProjectFile(*next, bytes);
    if (fault != ProjectFault::None) {
        ShowMessage(host, "Error", ProjectFaultText(fault, projectPath));
        return false;
    }
    next->Listing.ListingUnsaved = true;
    s = std::move(*next);
    return true;
}

} // namespace zorbix
