#include "output/open_project.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "app/analyse_file.h"
#include "output/project_file.h"
#include "output/project_names.h"

namespace zorbix {

namespace {

// The listing text as a working file that nothing writes or deletes; closed when it cannot be
// opened, which the load reports as a missing working file.
WorkingFileHandle OpenProjectListing(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) return {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return {};
    }
    return WorkingFileHandle::Adopt(fd, path, static_cast<std::uint64_t>(st.st_size));
}

// Up to limit + 1 bytes of the file: one more than a sound project can have shows as a fault.
bool ReadProjectBytes(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    try {
        if (ok)
            out.resize(
                static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(st.st_size), limit + 1)));
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (ok) {
        std::size_t got = 0;
        while (got < out.size()) {
            const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        out.resize(got);
    }
    ::close(fd);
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
    WorkingFileHandle listing = OpenProjectListing(ProjectListingPath(projectPath));
    std::vector<std::uint8_t> project;
    if (!ReadProjectBytes(projectPath, LargestProjectFile(listing.Size()), project)) {
        ShowMessage(host, "Error", "Could Not Open Project File " + projectPath);
        return false;
    }
    const ByteReader bytes{project.data(), project.size()};
    const std::optional<std::string> extension = ProjectInputExtension(bytes);
    if (!extension) {
        ShowMessage(host, "Error", ProjectFaultText(ProjectFault::CutShort, projectPath));
        return false;
    }

    std::unique_ptr<DisassemblyState> next = StateBeside(s);
    if (!OpenInputFile(next->Input, ProjectSourcePath(projectPath, *extension))) {
        ShowMessage(host, "Error", "Could Not Find Source File");
        return false;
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
