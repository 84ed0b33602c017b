#include "output/save_listing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <vector>

#include "listing/listing_store.h"
#include "output/project_file.h"
#include "output/project_names.h"
#include "output/replacement_file.h"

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

// The file the listing is saved onto must not be the program, the working file or the project
// file of the save itself. A project's listing is its working file: saved under its own name it
// only gets a new project file.
bool Refused(const DisassemblyState& s, Host& host, const std::string& textPath, const std::string& projectPath) {
    const std::string& working = s.Listing.WorkingFile.Path();
    const bool ownText = s.Listing.LoadedFromProject && SameFile(textPath, working);
    std::string text;
    if (textPath.size() >= 3 && textPath.compare(textPath.size() - 3, 3, "opj") == 0)
        text = Format("Cannot Save the Listing as %s: Its Project File Would Take the Same Name", textPath);
    else if (SameFile(textPath, s.Input.InputPath) || SameFile(projectPath, s.Input.InputPath))
        text = Format("Cannot Save the Listing over %s: It Is the File Being Disassembled", s.Input.InputPath);
    else if ((SameFile(textPath, working) && !ownText) || SameFile(projectPath, working))
        text = Format("Cannot Save the Listing over %s: It Is the Working File of the Listing", working);
    if (text.empty()) return false;
    ShowMessage(host, "Error", text);
    return true;
}

// Copies count bytes from offset of one file to the same offset of another; the bytes copied.
// The kernel copies where it can, blocks through memory elsewhere.
std::uint64_t CopyRange(int from, int to, std::uint64_t offset, std::uint64_t count, std::vector<char>& buffer) {
    std::uint64_t done = 0;
    bool kernelCopy = buffer.empty();
    while (done < count) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(count - done, 1u << 30));
        if (kernelCopy) {
            loff_t in = static_cast<loff_t>(offset + done), out = in;
            const ssize_t n = ::copy_file_range(from, &in, to, &out, want, 0);
            if (n > 0) {
                done += static_cast<std::uint64_t>(n);
                continue;
            }
            if (n == 0) break; // the source ends early
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) break;
            kernelCopy = false;
            try {
                buffer.resize(FallbackBufferSize);
            } catch (const std::bad_alloc&) {
                break; // a copy that ends short, reported as such
            }
        }
        const std::size_t part = std::min(want, buffer.size());
        const ssize_t got = ::pread(from, buffer.data(), part, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        std::size_t written = 0;
        while (written < static_cast<std::size_t>(got)) {
            const ssize_t n = ::pwrite(to, buffer.data() + written, static_cast<std::size_t>(got) - written,
                                       static_cast<off_t>(offset + done + written));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return done + written;
            written += static_cast<std::size_t>(n);
        }
        done += written;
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
        const std::uint64_t done = CopyRange(from.Fd(), text.Fd(), copied, allowed, buffer);
        copied += done;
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

bool WriteProject(DisassemblyState& s, Host& host, ReplacementFile& project, const std::string& path) {
    if (!project.Create(path)) {
        ShowMessage(host, "Error", Format("Could Not Create Project File %s", path));
        return false;
    }
    const std::vector<std::uint8_t> bytes = BuildProjectFile(s);
    if (project.WriteAt(bytes.data(), bytes.size(), 0)) return true;
    ShowMessage(host, "Error",
                Format("Could Not Write Project File %s\n\nCheck that you have enough free disk space.", path));
    return false;
}

// The text file and its copy; false, with the user told why, when either failed.
bool WriteText(DisassemblyState& s, Host& host, ReplacementFile& text, const std::string& path) {
    if (!text.Create(path)) {
        ShowMessage(host, "Error", Format("Could Not Create Text File %s", path));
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
    ShowMessage(host, "Error", message);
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

bool SaveListing(DisassemblyState& s, Host& host, const std::string& textPath) {
    const std::string projectPath = ProjectPathFor(textPath);
    if (Refused(s, host, textPath, projectPath)) return false;
    ListingStore& st = s.Listing;
    if (!ListingFileIntact(st, host)) return Aborted(host, textPath);
    host.StatusText(Format("Saving Project Info %s", projectPath));
    ReplacementFile project(st.Removals, st.Faults.SavedProject);
    if (!WriteProject(s, host, project, projectPath)) return Aborted(host, textPath);

    if (st.LoadedFromProject && SameFile(textPath, st.WorkingFile.Path())) {
        if (!project.Commit()) {
            ShowMessage(host, "Error", Format("Could Not Complete Project File %s", projectPath));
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
    ReplacementFile text(st.Removals, st.Faults.SavedText);
    const bool written = WriteText(s, host, text, textPath);
    host.ProgressEnd();
    host.WaitCursor(false);
    if (!written) return Aborted(host, textPath);
    if (!text.Commit() || !project.Commit()) {
        ShowMessage(host, "Error", Format("Could Not Complete Text File %s", textPath));
        return Aborted(host, textPath);
    }
    st.ListingUnsaved = false;
    host.StatusText(Format("Text Save To File %s Completed", textPath));
    return true;
}

} // namespace zorbix
