#include "listing/listing_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "listing/working_file_registry.h"
#include "listing/write_fault.h"

namespace zorbix {

namespace {

constexpr std::uint32_t MinLineBudget = 1000000;
constexpr std::uint32_t BudgetStep = 600000;
// The file's space is claimed this far ahead of its writes.
constexpr std::uint64_t ReserveStep = std::uint64_t{16} << 20;

// The test seam of write_fault.h: writes past this size fail.
std::atomic<std::uint64_t> FailWritesAfter{UINT64_MAX};

std::uint64_t FlushedBytes(const WorkingFileHandle& f) { return f.Size - f.PendingSize; }

void NoteLoss(WorkingFileHandle& f, std::uint64_t from, int error) {
    f.LostFrom = std::min(f.LostFrom, from);
    if (f.WriteError == 0) f.WriteError = error;
}

// Tries the three arrays at budget S; returns 0 on success, else the number of the array
// that could not be had.
int TryAllocateLineArrays(ListingStore& st, std::uint32_t budget) {
    const std::size_t lines = budget / 8;
    int failed = 0;
    // The offsets' high bits belong to the line index.
    if (!st.LineIndex.Reset(lines) || !st.LineOffsetHigh.Reset(st.Kind == ListingKind::Flat64 ? lines : 0))
        failed = 1;
    else if (!st.LineSizes.Reset(lines))
        failed = 2;
    else if (!st.LineColours.Reset(lines))
        failed = 3;
    if (failed != 0) {
        st.LineIndex = {};
        st.LineSizes = {};
        st.LineColours = {};
        st.LineOffsetHigh = {};
    }
    st.TextLimit = st.LineOffsetHigh.empty() ? MaxWorkingFileBytes : MaxWorkingFileBytes64;
    return failed;
}

// Waits for the write in flight, if any; false when it failed. The bytes it did not write are
// missing from the file as those of a failed flush are: readers get short reads for them.
bool FinishWrites(WorkingFileHandle& f) {
    if (!f.WriteDone.valid()) return true;
    const WriteResult r = f.WriteDone.get();
    f.WritingMore = nullptr;
    if (r.Written == f.WritingCount) return true;
    f.WriteFailed = true;
    NoteLoss(f, f.WritingAt + r.Written, r.Error);
    return false;
}

// Starts the file's writer thread with its first full tail. False where no thread can be had:
// the tails are then written here and now.
bool HasTailWriter(WorkingFileHandle& f) {
    if (f.Writer) return true;
    try {
        f.Writer = std::make_unique<TailWriter>();
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

// Claims the file's space up to end and some way beyond before a write reaches it. A file system
// that allocates blocks as the data reaches the disk (ext4) otherwise books each block one by
// one as a write brings it, about a third of the writes' system time. Only a hint: where the
// space cannot be claimed, the writes take it as they go.
void ReserveAhead(WorkingFileHandle& f, std::uint64_t end) {
    if (end <= f.ReservedTo || f.ReserveRefused || f.Fd < 0) return;
    const std::uint64_t to = std::max(end, f.ReservedTo + ReserveStep);
    if (::fallocate(f.Fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(f.ReservedTo),
                    static_cast<off_t>(to - f.ReservedTo)) == 0)
        f.ReservedTo = to;
    else
        f.ReserveRefused = true;
}

// Writes the tail: a full one behind, by the writer thread, while the next one fills; any other
// (the last one, a cut one, every line after a failed write) here and now. False when this or
// the previous write failed.
bool WriteTail(WorkingFileHandle& f, bool behind, const char* more = nullptr, std::size_t moreCount = 0) {
    bool previousOk = FinishWrites(f);
    if (std::exchange(f.EarlierWriteFailed, false)) previousOk = false;
    const std::uint64_t at = FlushedBytes(f);
    f.Size += moreCount;
    if (f.PendingSize + moreCount == 0) return previousOk;
    std::size_t count = f.PendingSize + moreCount;
    bool limited = false;
    const std::uint64_t failAfter = FailWritesAfter.load(std::memory_order_relaxed);
    if (at + count > failAfter) {
        count = at >= failAfter ? 0 : static_cast<std::size_t>(failAfter - at);
        limited = true;
    }
    ReserveAhead(f, at + count);
    if (behind && previousOk && !limited && !f.WriteFailed && f.Fd >= 0 && count >= FlushThreshold &&
        HasTailWriter(f)) {
        std::swap(f.Pending, f.Writing);
        if (f.Pending.size() < f.Writing.size()) f.Pending.resize(f.Writing.size());
        f.WritingAt = at;
        f.WritingCount = count;
        f.WritingMore = more;
        f.WriteDone = f.Writer->Write(f.Fd, f.Writing.data(), f.PendingSize, more, count, at);
        f.PendingSize = 0;
        return true;
    }
    WriteResult r =
        f.Fd >= 0 ? WriteAllAt(f.Fd, f.Pending.data(), f.PendingSize, more, count, at) : WriteResult{.Error = EBADF};
    if (r.Error == 0 && limited) r.Error = ENOSPC;
    const bool ok = r.Error == 0;
    if (!ok) {
        NoteLoss(f, at + r.Written, r.Error);
        f.Size = at + (f.Fd >= 0 ? count : 0);
    }
    f.PendingSize = 0;
    f.WriteFailed = !ok;
    return ok && previousOk;
}

// Closes the file and removes it unless a project owns it; the handle is left empty.
void CloseAndRemove(WorkingFileHandle& f) {
    FinishWrites(f);
    if (f.Fd >= 0) ::close(f.Fd);
    if (!f.Path.empty() && !f.OwnedByProject) ::unlink(f.Path.c_str());
    UnregisterWorkingFile(f.RegistrySlot);
    f.RegistrySlot = -1;
    f.Fd = -1;
    f.Path.clear();
    f.Size = 0;
    f.PendingSize = 0;
    f.Pending = {};
    f.Writing = {};
    f.OwnedByProject = false;
    f.WriteFailed = false;
    f.LostFrom = UINT64_MAX;
    f.WriteError = 0;
    f.EarlierWriteFailed = false;
    f.ReservedTo = 0;
    f.ReserveRefused = false;
    f.Writer.reset();
}

} // namespace

void FailWorkingFileWritesAfter(std::uint64_t bytes) { FailWritesAfter.store(bytes, std::memory_order_relaxed); }

WorkingFileHandle::WorkingFileHandle(WorkingFileHandle&& other) noexcept { *this = std::move(other); }

WorkingFileHandle& WorkingFileHandle::operator=(WorkingFileHandle&& other) noexcept {
    if (this == &other) return *this;
    // Both writes in flight end before any buffer changes hands.
    CloseAndRemove(*this);
    FinishWrites(other);
    Fd = std::exchange(other.Fd, -1);
    Path = std::move(other.Path);
    other.Path.clear();
    Size = std::exchange(other.Size, 0);
    Pending = std::move(other.Pending);
    PendingSize = std::exchange(other.PendingSize, 0);
    FlushAt = std::exchange(other.FlushAt, FlushThreshold);
    OwnedByProject = std::exchange(other.OwnedByProject, false);
    WriteFailed = std::exchange(other.WriteFailed, false);
    RegistrySlot = std::exchange(other.RegistrySlot, -1);
    LostFrom = std::exchange(other.LostFrom, UINT64_MAX);
    WriteError = std::exchange(other.WriteError, 0);
    Writing = std::move(other.Writing);
    WritingMore = std::exchange(other.WritingMore, nullptr);
    EarlierWriteFailed = std::exchange(other.EarlierWriteFailed, false);
    ReservedTo = std::exchange(other.ReservedTo, 0);
    ReserveRefused = std::exchange(other.ReserveRefused, false);
    Writer = std::move(other.Writer);
    return *this;
}

WorkingFileHandle::~WorkingFileHandle() { CloseAndRemove(*this); }

bool FlushPending(WorkingFileHandle& f) { return WriteTail(f, true); }

bool FlushPendingWith(WorkingFileHandle& f, const char* more, std::size_t count) {
    return WriteTail(f, true, more, count);
}

void WaitForTailWriteFrom(WorkingFileHandle& f, const TextBuffer& buffer) {
    const char* more = f.WritingMore;
    if (more == nullptr || more < buffer.data() || more >= buffer.data() + buffer.size()) return;
    if (!FinishWrites(f)) f.EarlierWriteFailed = true;
}

void ResetListingForLoad(ListingStore& st) {
    st.EntryPointLine = 0;
    st.EntryPointLineKnown = false;
    st.WalkEndAddress = 0;
}

bool AllocateLineArrays(ListingStore& st, Host& host, std::uint32_t codeBytes) {
    st.LineIndex = {};
    st.LineSizes = {};
    st.LineColours = {};
    st.LineOffsetHigh = {};
    st.LinesStored = 0;
    std::uint64_t wanted = 5ull * codeBytes;
    std::uint32_t budget = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, 0xFFFFFFF8u));
    if (budget < MinLineBudget) budget = MinLineBudget;
    char text[64];
    std::snprintf(text, sizeof text, "Allocating Memory (%lu Bytes)", static_cast<unsigned long>(budget));
    host.StatusText(text);

    int failed = TryAllocateLineArrays(st, budget);
    while (failed != 0 && budget > MinLineBudget) {
        std::uint32_t step = std::max(budget / 2, BudgetStep);
        budget = budget - std::min(step, budget - MinLineBudget);
        failed = TryAllocateLineArrays(st, budget);
    }
    if (failed != 0) {
        static const char* const messages[] = {"Could Not Allocate Line Index Memory",
                                               "Could Not Allocate Line Size Memory",
                                               "Could Not Allocate Line Color Memory"};
        ShowMessage(host, "Notice", messages[failed - 1]);
        st.LineArrayBudget = 0;
        st.MaxLines = 0;
        return false;
    }
    st.LineArrayBudget = budget;
    st.MaxLines = budget / 8;
    return true;
}

bool CreateWorkingFile(ListingStore& st, const std::vector<std::string>& folders) {
    namespace fs = std::filesystem;
    for (const fs::path dir : folders) {
        // mkstemp creates the file exclusively, so a file we did not make is never touched.
        std::string pattern = (dir / ".winsys-XXXXXX").string();
        int fd = ::mkstemp(pattern.data());
        if (fd < 0) continue;
        struct statvfs vfs {};
        st.FreeSpaceAtStart = ::fstatvfs(fd, &vfs) == 0 ? static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize : 0;
        st.WorkingFile = WorkingFileHandle{};
        st.WorkingFile.Fd = fd;
        st.WorkingFile.Path = pattern;
        st.WorkingFile.RegistrySlot = RegisterWorkingFile(pattern);
        st.WorkingFile.Pending.resize(FlushThreshold + MaxLineLength + 2);
        return true;
    }
    return false;
}

void DiscardWorkingFile(WorkingFileHandle& file) { CloseAndRemove(file); }

void DeleteWorkingFile(ListingStore& st) { DiscardWorkingFile(st.WorkingFile); }

int FinishedWorkingFile(ListingStore& st) {
    FlushWorkingFile(st);
    const WorkingFileHandle& f = st.WorkingFile;
    if (f.Fd < 0 || f.WriteError != 0) {
        errno = f.Fd < 0 ? EBADF : f.WriteError;
        return -1;
    }
    return f.Fd;
}

bool HandOverWorkingFile(ListingStore& st, const std::string& target) {
    WorkingFileHandle& f = st.WorkingFile;
    if (FinishedWorkingFile(st) < 0 || ::rename(f.Path.c_str(), target.c_str()) != 0) return false;
    // Unregistered only now: a signal in between finds the old name gone, never a live file.
    UnregisterWorkingFile(f.RegistrySlot);
    f.RegistrySlot = -1;
    f.Path.clear();
    return true;
}

void GrowPending(WorkingFileHandle& f) { f.Pending.resize(f.PendingSize + MaxLineLength + 2); }

void WriteLine(ListingStore& st, std::string_view text) {
    if (st.LoadedFromProject) return;
    if (text.size() > MaxLineLength) text = text.substr(0, MaxLineLength);
    std::memcpy(LineSpace(st), text.data(), text.size());
    CommitLine(st, text.size());
}

void WriteLineF(ListingStore& st, const char* format, ...) {
    char line[MaxLineLength + 64];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) n = 0;
    WriteLine(st, std::string_view(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1)));
}

void WriteBlankLine(ListingStore& st) {
    if (st.LoadedFromProject) return;
    st.WriteOk = true;
    WorkingFileHandle& f = st.WorkingFile;
    if (st.LineCount + st.ReservedLines >= st.MaxLines || f.Size + 2 > st.TextLimit) return;
    const std::uint32_t n = st.LineCount;
    SetLineOffset(st, n, f.Size, 0);
    st.LineSizes[n] = 0;
    st.LineCount = n + 1;
    st.LinesStored = std::max(st.LinesStored, st.LineCount);
    PendingLineSpace(f);
    AppendLineEnd(f, 0);
    if (f.PendingSize >= f.FlushAt || f.WriteFailed) st.WriteOk = FlushPending(f);
}

void TruncateListing(ListingStore& st, std::uint32_t lineCount) {
    if (st.LoadedFromProject || lineCount >= st.LinesStored) return;
    WorkingFileHandle& f = st.WorkingFile;
    if (!FinishWrites(f)) st.WriteOk = false;
    const std::uint64_t size = LineOffset(st, lineCount);
    const std::uint64_t flushed = FlushedBytes(f);
    if (size >= flushed) {
        f.PendingSize = static_cast<std::size_t>(size - flushed);
    } else {
        f.PendingSize = 0;
        if (f.Fd >= 0 && ::ftruncate(f.Fd, static_cast<off_t>(size)) != 0) st.WriteOk = false;
        f.ReservedTo = std::min(f.ReservedTo, size);
    }
    f.Size = size;
    for (std::uint32_t n = lineCount; n < st.LinesStored; ++n) {
        SetLineOffset(st, n, 0, 0);
        st.LineSizes[n] = 0;
        st.LineColours[n] = 0;
    }
    st.LineCount = std::min(st.LineCount, lineCount);
    st.LinesStored = lineCount;
}

void FlushWorkingFile(ListingStore& st) {
    WorkingFileHandle& f = st.WorkingFile;
    if (f.PendingSize != 0 || f.WriteDone.valid()) st.WriteOk = WriteTail(f, false);
}

void ReleaseReservedSpace(WorkingFileHandle& f) {
    if (f.ReservedTo == 0 || f.Fd < 0 || f.WriteDone.valid()) return;
    // Cut at the file's own size, which a failed write may have left short of Size: a cut to the
    // size it has frees the claimed blocks past it and changes no byte.
    struct stat file {};
    if (::fstat(f.Fd, &file) == 0 && ::ftruncate(f.Fd, file.st_size) == 0)
        f.ReservedTo = static_cast<std::uint64_t>(file.st_size);
}

std::uint32_t AppendStoredLines(ListingStore& st, const ListingStore& from, std::uint32_t first, std::uint32_t end) {
    WorkingFileHandle& f = st.WorkingFile;
    const char* text = from.WorkingFile.Pending.data();
    auto lineEnd = [&](std::uint32_t k) { return LineOffset(from, k) + from.LineSizes[k] + 2; };
    std::uint32_t n = first;
    while (n < end) {
        // The last line of this run: the one that brings the tail to the threshold (each line
        // after a failed write), else the last one asked for.
        const std::uint64_t start = LineOffset(from, n);
        std::uint32_t last = end - 1;
        bool flush = f.WriteFailed;
        if (flush) {
            last = n;
        } else if (lineEnd(last) - start >= f.FlushAt - f.PendingSize) {
            std::uint32_t low = n, high = last;
            while (low < high) {
                const std::uint32_t k = low + (high - low) / 2;
                if (lineEnd(k) - start >= f.FlushAt - f.PendingSize)
                    high = k;
                else
                    low = k + 1;
            }
            last = low;
            flush = true;
        }
        const std::size_t bytes = static_cast<std::size_t>(lineEnd(last) - start);
        const std::uint32_t count = last + 1 - n, line = st.LineCount;
        const std::uint32_t* index = from.LineIndex.data() + n;
        if (st.LineOffsetHigh.empty() && from.LineOffsetHigh.empty()) {
            // Offsets below 2^28 on both sides: one addition moves an offset and keeps its marks.
            const std::uint32_t delta = static_cast<std::uint32_t>(f.Size - start);
            std::uint32_t* to = st.LineIndex.data() + line;
            for (std::uint32_t k = 0; k < count; ++k)
                to[k] = index[k] + delta;
        } else {
            for (std::uint32_t k = 0; k < count; ++k)
                SetLineOffset(st, line + k, f.Size + (LineOffset(from, n + k) - start), index[k] & ~LineOffsetMask);
        }
        std::memcpy(st.LineSizes.data() + line, from.LineSizes.data() + n, count);
        for (std::uint32_t k = 0; k < count; ++k)
            if ((index[k] & ~LineOffsetMask) != 0) st.LineColours[line + k] = from.LineColours[n + k];
        st.LineCount += last + 1 - n;
        st.LinesStored = std::max(st.LinesStored, st.LineCount);
        st.WriteOk = true;
        n = last + 1;
        if (!flush) {
            if (f.Pending.size() < f.PendingSize + bytes + MaxLineLength + 2)
                f.Pending.resize(f.PendingSize + bytes + MaxLineLength + 2);
            std::memcpy(f.Pending.data() + f.PendingSize, text + start, bytes);
            f.PendingSize += bytes;
            f.Size += bytes;
            continue;
        }
        // The lines that fill the tail go to the file straight from the other store's buffer.
        st.WriteOk = FlushPendingWith(f, text + start, bytes);
        if (!st.WriteOk) return n - first;
    }
    return end - first;
}

std::uint32_t DropLostLines(ListingStore& st) {
    WorkingFileHandle& f = st.WorkingFile;
    FinishWrites(f);
    if (f.LostFrom == UINT64_MAX) return st.LineCount;
    // Offsets grow with the line number: the first line not wholly in the file is found by halves.
    std::uint32_t low = 0, high = st.LinesStored;
    while (low < high) {
        const std::uint32_t n = low + (high - low) / 2;
        const std::uint64_t end = LineOffset(st, n) + st.LineSizes[n] + 2;
        if (end <= f.LostFrom)
            low = n + 1;
        else
            high = n;
    }
    f.LostFrom = UINT64_MAX;
    TruncateListing(st, low);
    return st.LineCount;
}

} // namespace zorbix
