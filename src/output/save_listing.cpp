#include "output/save_listing.h"

#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "base/replacement_file.h"
#include "listing/listing_store.h"
#include "output/project_file.h"
#include "output/project_names.h"
#include "output/protected_files.h"

namespace zorbix {

namespace {

// Blocks large enough for about a hundred progress steps, and never small.
constexpr std::uint64_t MinCopyBlock = 1u << 22;
constexpr std::uint64_t ProgressSteps = 100;
constexpr std::size_t FallbackBufferSize = 1u << 20;

std::string Format(const char* format, const std::string& path) {
    std::vector<char> text(std::strlen(format) + path.size() + 1);
    std::snprintf(text.data(), text.size(), format, path.c_str());
    return text.data();
}

// Two names of one file (hard and symbolic links included); a name of no file is no other.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && !b.empty() && std::filesystem::equivalent(a, b, ec);
}

bool HasProjectExtension(const std::string& path) {
    return path.size() >= 3 && path.compare(path.size() - 3, 3, "opj") == 0;
}

// One file of a save: where it goes, or why it cannot.
struct SaveFile {
    std::string Path;
    std::optional<OutputTarget> Target;
    TargetProblem Problem;
};

// The files of a save of the listing as textPath, under the rules of every file written: a
// project's listing saved under its own name only gets a new project file (Text then names
// nothing), and may replace that.
struct SaveFiles {
    SaveFile Text, Project;
    bool OwnText = false;
};

SaveFiles ResolveSaveFiles(const DisassemblyState& s, const std::string& textPath) {
    SaveFiles f;
    f.OwnText = s.Listing.LoadedFromProject && SameFile(textPath, s.Listing.WorkingFile.Path());
    ProtectedFiles guarded = ProtectedFilesOf(s);
    if (f.OwnText) guarded.Allow(Refusal::ProjectFile);
    f.Project.Path = ProjectPathFor(textPath);
    f.Project.Target = ResolveOutputTarget(f.Project.Path, guarded, f.Project.Problem);
    f.Text.Path = textPath;
    if (!f.OwnText) f.Text.Target = ResolveOutputTarget(textPath, guarded, f.Text.Problem);
    return f;
}

// The file the listing is saved onto must not be the program, the working file or a file of the
// open project, and its project file must not take its name; told before anything is written.
bool Refused(const DisassemblyState& s, Host& host, const SaveFiles& f) {
    std::string text;
    const Refusal why = f.Text.Problem.Refused != Refusal::None ? f.Text.Problem.Refused : f.Project.Problem.Refused;
    const std::string& refusedPath = f.Text.Problem.Refused != Refusal::None ? f.Text.Path : f.Project.Path;
    if (HasProjectExtension(f.Text.Path))
        text = Format("Cannot Save the Listing as %s: Its Project File Would Take the Same Name", f.Text.Path);
    else if (why == Refusal::InputFile)
        text = Format("Cannot Save the Listing over %s: ", s.Input.InputPath) + RefusalText(why);
    else if (why == Refusal::WorkingFile || why == Refusal::ProjectListing)
        text = Format("Cannot Save the Listing over %s: ", s.Listing.WorkingFile.Path()) + RefusalText(why);
    else if (why == Refusal::ProjectFile)
        text = Format("Cannot Save the Listing over %s: ", refusedPath) + RefusalText(why);
    if (text.empty()) return false;
    ShowMessage(host, "Error", text);
    return true;
}

// Says that file cannot be made, with the reason.
void CannotCreate(Host& host, const char* format, const SaveFile& file, const TargetProblem& problem) {
    host.Failure("Error", Format(format, file.Path), file.Path, problem.Reason());
}

// Copies count bytes from offset of one file to the same offset of the text (on a stream, where
// its bytes have reached); the bytes copied, a failure recorded in to. The kernel copies where it
// can, blocks through memory elsewhere.
std::uint64_t CopyRange(int from, ReplacementFile& to, std::uint64_t offset, std::uint64_t count,
                        std::vector<char>& buffer) {
    std::uint64_t done = 0;
    bool kernelCopy = buffer.empty();
    while (done < count) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, 1u << 30));
        if (kernelCopy) {
            loff_t in = static_cast<loff_t>(offset + done), out = in;
            const ssize_t n = to.IsStream() ? ::sendfile(to.Fd(), from, &in, want)
                                            : ::copy_file_range(from, &in, to.Fd(), &out, want, 0);
            if (n > 0) {
                done += static_cast<std::uint64_t>(n);
                if (to.IsStream()) to.WroteOutside(static_cast<std::uint64_t>(n));
                continue;
            }
            if (n == 0) break; // the source ends early
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
                to.Failed(errno);
                break;
            }
            kernelCopy = false;
            try {
                buffer.resize(FallbackBufferSize);
            } catch (const std::bad_alloc&) {
                to.Failed(ENOMEM);
                break; // a copy that ends short, reported as such
            }
        }
        const std::size_t part = std::min(want, buffer.size());
        const ssize_t got = ::pread(from, buffer.data(), part, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        if (!to.WriteAt(buffer.data(), static_cast<std::size_t>(got), offset + done)) break;
        done += static_cast<std::uint64_t>(got);
    }
    return done;
}

// Copies the working file into text with the progress shown; the bytes copied in copied.
bool CopyListing(const WorkingFileHandle& from, ReplacementFile& text, Host& host, std::uint64_t& copied) {
    const std::uint64_t total = from.Size();
    const std::uint64_t block = std::max(MinCopyBlock, (total + ProgressSteps - 1) / ProgressSteps);
    std::vector<char> buffer;
    copied = 0;
    while (copied < total) {
        const std::uint64_t want = std::min(block, total - copied);
        const std::uint64_t allowed = text.Writable(copied, static_cast<std::size_t>(want));
        const std::uint64_t done = CopyRange(from.Fd(), text, copied, allowed, buffer);
        copied += done;
        if (done == allowed && allowed < want) text.Failed(ENOSPC); // the test's full disk
        if (done != want) return false;
        host.ProgressSet(CopiedPercent(copied, total));
    }
    return true;
}

// The listing's file must still hold the bytes its index names: a project's listing is anybody's
// file, and cut or replaced while open it would be saved as what it holds now. Tells the user
// and gives false when it does not.
bool ListingFileIntact(ListingStore& st, Host& host) {
    FlushWorkingFile(st);
    struct stat now {};
    if (::fstat(st.WorkingFile.Fd(), &now) != 0 || static_cast<std::uint64_t>(now.st_size) == st.WorkingFile.Size())
        return true;
    char sizes[160];
    std::snprintf(sizes, sizeof sizes, ": It Holds %llu Bytes, the Listing %llu.\n\nNothing Was Saved.",
                  static_cast<unsigned long long>(now.st_size), static_cast<unsigned long long>(st.WorkingFile.Size()));
    ShowMessage(host, "Error",
                "The Listing File " + st.WorkingFile.Path() + " Was Changed Since It Was Opened" + sizes);
    return false;
}

bool WriteProject(DisassemblyState& s, Host& host, ReplacementFile& project, const SaveFile& file) {
    TargetProblem problem = file.Problem;
    if (!file.Target || !project.Create(*file.Target, problem)) {
        CannotCreate(host, "Could Not Create Project File %s", file, problem);
        return false;
    }
    const std::vector<std::uint8_t> bytes = BuildProjectFile(s);
    if (project.WriteAt(bytes.data(), bytes.size(), 0)) return true;
    host.Failure("Error",
                 Format("Could Not Write Project File %s\n\nCheck that you have enough free disk space.", file.Path),
                 file.Path, std::strerror(project.Error()));
    return false;
}

// The text file and its copy; false, with the user told why, when either failed.
bool WriteText(DisassemblyState& s, Host& host, ReplacementFile& text, const SaveFile& file) {
    TargetProblem problem = file.Problem;
    if (!file.Target || !text.Create(*file.Target, problem)) {
        CannotCreate(host, "Could Not Create Text File %s", file, problem);
        return false;
    }
    // Lines still on their way to the working file are part of it; those a failed write kept
    // out of it show as a copy that ends short.
    FlushWorkingFile(s.Listing);
    std::uint64_t copied = 0;
    if (CopyListing(s.Listing.WorkingFile, text, host, copied)) return true;
    // A copy that ended short because the listing's file did: not the disk's doing.
    if (!ListingFileIntact(s.Listing, host)) return false;
    char message[200];
    std::snprintf(message, sizeof message,
                  "Could not complete disassembly textfile creation.\nFile is only %u percent "
                  "complete.\n\nCheck "
                  "that you have enough free disk space.",
                  CopiedPercent(copied, s.Listing.WorkingFile.Size()));
    // A copy that ended short without an error of its own: the working file lacks lines.
    const int error = text.Error() != 0 ? text.Error() : s.Listing.WorkingFile.WriteError();
    host.Failure("Error", message, file.Path, std::strerror(error != 0 ? error : EIO));
    return false;
}

bool Aborted(Host& host, const std::string& textPath) {
    host.StatusText(Format("Text Save To File %s Aborted", textPath));
    return false;
}

} // namespace

unsigned CopiedPercent(std::uint64_t copied, std::uint64_t total) {
    if (total == 0) return 100;
    return static_cast<unsigned>(std::min<std::uint64_t>(copied, total) * 100 / total);
}

bool PrepareSave(const DisassemblyState& s, Host& host, const std::string& textPath) {
    const SaveFiles f = ResolveSaveFiles(s, textPath);
    if (Refused(s, host, f)) return false;
    for (const auto& [file, format] : {std::pair{&f.Project, "Could Not Create Project File %s"},
                                       std::pair{&f.Text, "Could Not Create Text File %s"}}) {
        if (file == &f.Text && f.OwnText) continue;
        TargetProblem problem = file->Problem;
        if (file->Target && !file->Target->Stream) problem.Error = MakeableIn(file->Target->Folder);
        if (file->Target && problem.Error == 0) continue;
        CannotCreate(host, format, *file, problem);
        return false;
    }
    return true;
}

bool SaveListing(DisassemblyState& s, Host& host, const std::string& textPath) {
    const SaveFiles f = ResolveSaveFiles(s, textPath);
    if (Refused(s, host, f)) return Aborted(host, textPath);
    ListingStore& st = s.Listing;
    if (!ListingFileIntact(st, host)) return Aborted(host, textPath);
    host.StatusText(Format("Saving Project Info %s", f.Project.Path));
    ReplacementFile project(&st.Removals, st.Faults.SavedProject);
    if (!WriteProject(s, host, project, f.Project)) return Aborted(host, textPath);

    if (f.OwnText) {
        if (!project.Commit()) {
            host.Failure("Error", Format("Could Not Complete Project File %s", f.Project.Path), f.Project.Path,
                         std::strerror(project.Error()));
            return Aborted(host, textPath);
        }
        st.ListingUnsaved = false;
        host.StatusText(Format("Save %s Completed", textPath));
        return true;
    }

    host.StatusText(Format("Saving Text To File %s", textPath));
    host.WaitCursor(true);
    host.ProgressBegin();
    host.ProgressSet(1);
    ReplacementFile text(&st.Removals, st.Faults.SavedText);
    const bool written = WriteText(s, host, text, f.Text);
    host.ProgressEnd();
    host.WaitCursor(false);
    if (!written) return Aborted(host, textPath);
    // Both complete before either takes its place.
    const bool completed = text.Complete() && project.Complete();
    if (!completed || !text.PutInPlace() || !project.PutInPlace()) {
        const bool textFailed = text.Error() != 0;
        const SaveFile& failed = textFailed ? f.Text : f.Project;
        host.Failure(
            "Error",
            Format(textFailed ? "Could Not Complete Text File %s" : "Could Not Complete Project File %s", failed.Path),
            failed.Path, std::strerror(textFailed ? text.Error() : project.Error()));
        return Aborted(host, textPath);
    }
    st.ListingUnsaved = false;
    host.StatusText(Format("Text Save To File %s Completed", textPath));
    return true;
}

} // namespace zorbix
