/*
 * Keeps the listing's text in the working file and, under the same line number, its offset, marks,
 * size and colours in parallel arrays. The arrays must be sized before the first line, since a
 * line that does not fit them is dropped with WriteOk still true. Lines gather in the file's
 * buffered tail and reach the disk on flushes, whose outcome goes to WriteOk, a flag that the next
 * line written sets anew. After a failed write, DropLostLines cuts index and file back to whole
 * lines.
 */
#include "listing/listing_store.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace zorbix {

namespace {

// Budgets count eight to a line: the floor stands for 125000 lines, the smallest regular step down
// for 75000.
constexpr std::uint32_t MinLineBudget = 1000000;
constexpr std::uint32_t BudgetStep = 600000;

// The text of a listing with a walk over codeBytes bytes of code: its header and about twenty
// characters a code byte, twenty-four with the wider addresses of a 64-bit listing.
std::uint64_t ExpectedListingBytes(ListingKind kind, std::uint64_t codeBytes) {
    return (std::uint64_t{64} << 10) + codeBytes * (kind == ListingKind::Flat64 ? 24 : 20);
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
    // A partial set is given back whole, so a retry at a smaller budget has that memory and no two
    // arrays differ in length.
    if (failed != 0) {
        st.LineIndex = {};
        st.LineSizes = {};
        st.LineColours = {};
        st.LineOffsetHigh = {};
    }
    // An empty high array means 28-bit offsets, and the limit must match what they can address.
    st.TextLimit = st.LineOffsetHigh.empty() ? MaxWorkingFileBytes : MaxWorkingFileBytes64;
    return failed;
}

} // namespace

void ResetListingForLoad(ListingStore& st) {
    st.LineCount = 0;
    st.ImportRefPending = st.ExportLinePending = st.StringRefPending = false;
    st.AnnotationMark = 0;
    st.EntryPointLine = 0;
    st.EntryPointLineKnown = false;
    st.WalkEndAddress = 0;
    st.Cut = ListingCut::None;
}

bool AllocateLineArrays(ListingStore& st, Host& host, std::uint64_t codeBytes, bool crossReferences) {
    st.LineIndex = {};
    st.LineSizes = {};
    st.LineColours = {};
    st.LineOffsetHigh = {};
    st.LinesStored = 0;
    const std::uint64_t perByte = crossReferences ? 10 : 5;
    // Tested by division, as the product could wrap. 400000 code bytes ask for 2000000, thus
    // 250000 lines, or twice that with cross-references.
    const std::uint64_t wanted = codeBytes > UINT64_MAX / perByte ? UINT64_MAX : perByte * codeBytes;
    std::uint32_t budget = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, 0xFFFFFFF8u));
    if (budget < MinLineBudget) budget = MinLineBudget;
    char text[64];
    std::snprintf(text, sizeof text, "Allocating Memory (%lu Bytes)", static_cast<unsigned long>(budget));
    host.StatusText(text);

    int failed = TryAllocateLineArrays(st, budget);
    while (failed != 0 && budget > MinLineBudget) {
        // From 3000000 the tries go to 1500000 and then to 1000000, where the step of 750000 is
        // cut to 500000 so that the floor itself is tried.
        std::uint32_t step = std::max(budget / 2, BudgetStep);
        budget = budget - std::min(step, budget - MinLineBudget);
        failed = TryAllocateLineArrays(st, budget);
    }
    if (failed != 0) {
        static const char* const messages[] = {"Could Not Allocate Line Index Memory",
                                               "Could Not Allocate Line Size Memory",
                                               "Could Not Allocate Line Color Memory"};
        ShowMessage(host, "Notice", messages[failed - 1]);
        // With no lines allowed, later writes are dropped instead of indexing the empty arrays.
        st.MaxLines = 0;
        return false;
    }
    st.MaxLines = budget / 8;
    st.ExpectedText = ExpectedListingBytes(st.Kind, codeBytes);
    return true;
}

bool CreateWorkingFile(ListingStore& st, const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (!st.WorkingFile.Create(folder, st.ExpectedText)) continue;
        st.WorkingFile.FailWritesAfter(st.Faults.WorkingFile);
        struct statvfs vfs {};
        st.FreeSpaceAtStart =
            ::fstatvfs(st.WorkingFile.Fd(), &vfs) == 0 ? static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize : 0;
        return true;
    }
    return false;
}

void DeleteWorkingFile(ListingStore& st) { st.WorkingFile.Reset(); }

int FinishedWorkingFile(ListingStore& st) {
    FlushWorkingFile(st);
    const WorkingFileHandle& f = st.WorkingFile;
    if (f.Fd() < 0 || f.WriteError() != 0) {
        // Set last, since the flush that just ran may have left another errno.
        errno = f.Fd() < 0 ? EBADF : f.WriteError();
        return -1;
    }
    return f.Fd();
}

bool HandOverWorkingFile(ListingStore& st, const std::string& target) {
    return FinishedWorkingFile(st) >= 0 && st.WorkingFile.RenameTo(target);
}

void WriteLine(ListingStore& st, std::string_view text) {
    if (st.LoadedFromProject) return;
    // LineSpace has room for MaxLineLength characters, so the cut must come before the copy.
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
    // vsnprintf gives the length the full text would have had, so it is held to what line really
    // contains; a format error gives an empty line.
    WriteLine(st, std::string_view(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1)));
}

void WriteBlankLine(ListingStore& st) {
    if (st.LoadedFromProject) return;
    st.WriteOk = true;
    WorkingFileHandle& f = st.WorkingFile;
    if (st.LineCount + st.ReservedLines >= st.MaxLines || f.Size() + 2 > st.TextLimit) return;
    const std::uint32_t n = st.LineCount;
    SetLineOffset(st, n, f.Size(), 0);
    st.LineSizes[n] = 0;
    st.LineCount = n + 1;
    st.LinesStored = std::max(st.LinesStored, st.LineCount);
    // Nothing is composed here, but AppendLine puts the line end into the room that LineSpace
    // provides, so this call must come first.
    f.LineSpace();
    st.WriteOk = f.AppendLine(0);
}

void TruncateListing(ListingStore& st, std::uint32_t lineCount) {
    if (st.LoadedFromProject || lineCount >= st.LinesStored) return;
    // The offset must be read before the loop below zeroes it.
    if (!st.WorkingFile.TruncateTo(LineOffset(st, lineCount))) st.WriteOk = false;
    for (std::uint32_t n = lineCount; n < st.LinesStored; ++n) {
        SetLineOffset(st, n, 0, 0);
        st.LineSizes[n] = 0;
        // CommitLine sets a colour just for marked lines, so an old one left here would stay with
        // a later unmarked line.
        st.LineColours[n] = 0;
    }
    st.LineCount = std::min(st.LineCount, lineCount);
    st.LinesStored = lineCount;
}

void FlushWorkingFile(ListingStore& st) {
    // With nothing buffered, WriteOk keeps the result of the last write.
    if (st.WorkingFile.HasUnwritten()) st.WriteOk = st.WorkingFile.WriteOut();
}

std::uint32_t AppendStoredLines(ListingStore& st, const ListingStore& from, std::uint32_t first, std::uint32_t end) {
    WorkingFileHandle& f = st.WorkingFile;
    // Offsets of from are used as positions in this tail, which holds as long as from has flushed
    // nothing.
    const char* text = from.WorkingFile.Tail();
    auto lineEnd = [&](std::uint32_t k) { return LineOffset(from, k) + from.LineSizes[k] + 2; };
    std::uint32_t n = first;
    while (n < end) {
        // The last line of this run: the one that brings the tail to the threshold (each line
        // after a failed write), else the last one asked for.
        const std::uint64_t start = LineOffset(from, n);
        std::uint32_t last = end - 1;
        bool flush = f.WriteFailed();
        if (flush) {
            last = n;
        } else if (lineEnd(last) - start >= f.RoomBeforeFlush()) {
            std::uint32_t low = n, high = last;
            // Finds the first line whose end reaches the threshold: with 100 bytes of room and
            // lines of 30, ten lines are cut to four, 120 bytes.
            while (low < high) {
                const std::uint32_t k = low + (high - low) / 2;
                if (lineEnd(k) - start >= f.RoomBeforeFlush())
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
            const std::uint32_t delta = static_cast<std::uint32_t>(f.Size() - start);
            // delta may wrap: moving from 300 to 100 adds 2^32 - 200, and the sum still comes out
            // right, provided the new offset stays below 2^28 and carries nothing into the marks.
            std::uint32_t* to = st.LineIndex.data() + line;
            for (std::uint32_t k = 0; k < count; ++k)
                to[k] = index[k] + delta;
        } else {
            for (std::uint32_t k = 0; k < count; ++k)
                SetLineOffset(st, line + k, f.Size() + (LineOffset(from, n + k) - start), index[k] & ~LineOffsetMask);
        }
        std::memcpy(st.LineSizes.data() + line, from.LineSizes.data() + n, count);
        for (std::uint32_t k = 0; k < count; ++k)
            if ((index[k] & ~LineOffsetMask) != 0) st.LineColours[line + k] = from.LineColours[n + k];
        st.LineCount += last + 1 - n;
        st.LinesStored = std::max(st.LinesStored, st.LineCount);
        st.WriteOk = true;
        n = last + 1;
        if (!flush) {
            f.AppendBytes(text + start, bytes);
            continue;
        }
        // The lines that fill the tail go to the file straight from the other store's tail.
        st.WriteOk = f.FlushWith(text + start, bytes);
        // n is past this run by now, so lines whose flush failed count as appended; DropLostLines
        // takes them back.
        if (!st.WriteOk) return n - first;
    }
    return end - first;
}

std::uint32_t DropLostLines(ListingStore& st) {
    const std::optional<std::uint64_t> lostFrom = st.WorkingFile.TakeLoss();
    if (!lostFrom) return st.LineCount;
    // Offsets grow with the line number: the first line not wholly in the file is found by halves.
    std::uint32_t low = 0, high = st.LinesStored;
    while (low < high) {
        const std::uint32_t n = low + (high - low) / 2;
        // The line end counts too: with lines ending at 30, 60 and 90 and a loss from 70, two
        // lines stay.
        const std::uint64_t end = LineOffset(st, n) + st.LineSizes[n] + 2;
        if (end <= *lostFrom)
            low = n + 1;
        else
            high = n;
    }
    TruncateListing(st, low);
    return st.LineCount;
}

} // namespace zorbix
