#include "cli/listing_destination.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "cli/byte_copy.h"
#include "listing/listing_store.h"
#include "output/protected_files.h"

namespace zorbix {

namespace {

void SayWriteFailure(StderrHost& host, const std::string& what, const std::string& reason) {
    host.SayFailure("Error", "Could Not Write Listing File", what, reason);
}

} // namespace

std::string TemporaryFolder() {
    const char* folder = std::getenv("TMPDIR");
    return folder && *folder ? folder : "/tmp";
}

bool WorkingFolderTakesFiles(StderrHost& host, const std::string& folder) {
    const int error = MakeableIn(folder);
    if (error == 0) return true;
    std::error_code ec;
    const std::filesystem::path shown = std::filesystem::absolute(folder, ec).lexically_normal();
    SayWriteFailure(host, "cannot create files in " + (ec ? folder : shown.string()), std::strerror(error));
    return false;
}

std::optional<ListingDestination> PrepareListingDestination(const DisassemblyState& s, StderrHost& host,
                                                            const std::string& given) {
    const ProtectedFiles guarded = ProtectedFilesOf(s);
    if (given.empty()) {
        // Appended to its own input (prog.exe >> prog.exe), a listing would never end.
        struct stat out {};
        if (::fstat(STDOUT_FILENO, &out) == 0 && guarded.Of(out) != Refusal::None) {
            SayWriteFailure(host, "stdout", RefusalReason(guarded.Of(out)));
            return std::nullopt;
        }
        ListingDestination d{.Named = "stdout", .Fd = STDOUT_FILENO, .WorkingFileFolder = TemporaryFolder()};
        if (!WorkingFolderTakesFiles(host, d.WorkingFileFolder)) return std::nullopt;
        return d;
    }
    TargetProblem problem;
    const std::optional<OutputTarget> target = ResolveOutputTarget(given, guarded, problem);
    if (!target) {
        SayWriteFailure(host, given, problem.Reason());
        return std::nullopt;
    }
    if (target->Stream) {
        ListingDestination d{
            .Named = given, .Fd = OpenStreamTarget(*target, problem), .WorkingFileFolder = TemporaryFolder()};
        if (d.Fd < 0) {
            SayWriteFailure(host, given, problem.Reason());
            return std::nullopt;
        }
        if (!WorkingFolderTakesFiles(host, d.WorkingFileFolder)) {
            ::close(d.Fd);
            return std::nullopt;
        }
        return d;
    }
    if (!WorkingFolderTakesFiles(host, target->Folder)) return std::nullopt;
    return ListingDestination{.Named = given, .Rename = target, .WorkingFileFolder = target->Folder};
}

bool WriteListing(DisassemblyState& s, StderrHost& host, const ListingDestination& d) {
    const int in = FinishedWorkingFile(s.Listing);
    int error = in < 0 ? errno : 0;
    if (error == 0 && d.Rename) {
        // The working file is private (0600): the listing takes the place of the file it
        // replaces with its mode, owner and group, as a redirection would keep them.
        if (!TakeOverAttributes(in, d.Rename->Path) || !HandOverWorkingFile(s.Listing, d.Rename->Path)) error = errno;
    } else if (error == 0) {
        error = CopyBytes(in, s.Listing.WorkingFile.Size(), d.Fd);
    }
    if (!d.Rename && d.Fd != STDOUT_FILENO && ::close(d.Fd) != 0 && error == 0) error = errno;
    if (error == 0) return true;
    SayWriteFailure(host, d.Named, std::strerror(error));
    return false;
}

} // namespace zorbix
