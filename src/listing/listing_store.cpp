#include "listing/listing_store.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <future>

#include "app/hex_text.h"

namespace zorbix {

namespace {

constexpr std::uint32_t MinLineBudget = 1000000;
constexpr std::uint32_t BudgetStep = 600000;

std::uint64_t FlushedBytes(const WorkingFileHandle& f) { return f.Size - f.PendingSize; }

bool WriteAllAt(int fd, const char* data, std::size_t count, std::uint64_t offset) {
    while (count > 0) {
        ssize_t n = ::pwrite(fd, data, count, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        count -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool IsAddressLine(DisassemblyState& s, std::uint32_t n, std::uint32_t width, std::string_view& field) {
    if (n >= s.LinesStored || s.LineSizes[n] < width) return false;
    field = ReadLinePrefix(s, n, width);
    return field.size() == width && field[0] == ':';
}

void MarkFound(DisassemblyState& s, std::uint32_t n, std::uint16_t span) {
    s.LineColours[n] = span;
    s.LineIndex[n] |= FoundMark;
}

// Tries the three arrays at budget S; returns 0 on success, else the number of the array
// that could not be had.
int TryAllocateLineArrays(DisassemblyState& s, std::uint32_t budget) {
    const std::size_t lines = budget / 8;
    int failed = 0;
    if (!s.LineIndex.Reset(lines))
        failed = 1;
    else if (!s.LineSizes.Reset(lines))
        failed = 2;
    else if (!s.LineColours.Reset(lines))
        failed = 3;
    if (failed != 0) {
        s.LineIndex = {};
        s.LineSizes = {};
        s.LineColours = {};
    }
    return failed;
}

} // namespace

namespace {

// Waits for the write in flight, if any; false when it failed. The bytes it did not write are
// missing from the file as those of a failed flush are: readers get short reads for them.
bool FinishWrites(WorkingFileHandle& f) {
    if (!f.WriteDone.valid()) return true;
    const bool ok = f.WriteDone.get();
    if (!ok) f.WriteFailed = true;
    return ok;
}

// Writes the tail: a full one behind, by a helper thread, while the next one fills; any other
// (the last one, a cut one, every line after a failed write) here and now. False when this or
// the previous write failed.
bool WriteTail(WorkingFileHandle& f, bool behind) {
    const bool previousOk = FinishWrites(f);
    if (f.PendingSize == 0) return previousOk;
    const std::uint64_t at = FlushedBytes(f);
    std::size_t count = f.PendingSize;
    bool limited = false;
    if (at + count > f.FailWritesAfter) {
        count = at >= f.FailWritesAfter ? 0 : static_cast<std::size_t>(f.FailWritesAfter - at);
        limited = true;
    }
    if (behind && previousOk && !limited && !f.WriteFailed && f.Fd >= 0 &&
        count >= FlushThreshold) {
        std::swap(f.Pending, f.Writing);
        if (f.Pending.size() < f.Writing.size()) f.Pending.resize(f.Writing.size());
        // Where no thread can be had, the write is deferred and runs when it is waited for.
        f.WriteDone = std::async(std::launch::async | std::launch::deferred, WriteAllAt, f.Fd,
                                 f.Writing.data(), count, at);
        f.PendingSize = 0;
        return true;
    }
    bool ok = f.Fd >= 0 && WriteAllAt(f.Fd, f.Pending.data(), count, at) && !limited;
    if (!ok) f.Size = at + (f.Fd >= 0 ? count : 0);
    f.PendingSize = 0;
    f.WriteFailed = !ok;
    return ok && previousOk;
}

} // namespace

bool FlushPending(WorkingFileHandle& f) {
    return WriteTail(f, true);
}

bool AllocateLineArrays(DisassemblyState& s, Host& host, std::uint32_t codeBytes) {
    s.LineIndex = {};
    s.LineSizes = {};
    s.LineColours = {};
    s.LinesStored = 0;
    std::uint64_t wanted = 5ull * codeBytes;
    std::uint32_t budget = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, 0xFFFFFFF8u));
    if (budget < MinLineBudget) budget = MinLineBudget;
    char text[64];
    std::snprintf(text, sizeof text, "Allocating Memory (%lu Bytes)", static_cast<unsigned long>(budget));
    host.StatusText(text);

    int failed = TryAllocateLineArrays(s, budget);
    while (failed != 0 && budget > MinLineBudget) {
        std::uint32_t step = std::max(budget / 2, BudgetStep);
        budget = budget - std::min(step, budget - MinLineBudget);
        failed = TryAllocateLineArrays(s, budget);
    }
    if (failed != 0) {
        static const char* const messages[] = {"Could Not Allocate Line Index Memory",
                                               "Could Not Allocate Line Size Memory",
                                               "Could Not Allocate Line Color Memory"};
        ShowMessage(host, "Notice", messages[failed - 1]);
        s.LineArrayBudget = 0;
        s.MaxLines = 0;
        return false;
    }
    s.LineArrayBudget = budget;
    s.MaxLines = budget / 8;
    return true;
}

bool CreateWorkingFile(DisassemblyState& s) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> places;
    fs::path cwd = fs::current_path(ec);
    if (!ec) places.push_back(cwd);
    fs::path tmp = fs::temp_directory_path(ec);
    if (!ec) places.push_back(tmp);

    for (const fs::path& dir : places) {
        // mkstemp creates the file exclusively, so a file we did not make is never touched.
        std::string pattern = (dir / ".winsys-XXXXXX").string();
        int fd = ::mkstemp(pattern.data());
        if (fd < 0) continue;
        struct statvfs vfs {};
        s.FreeSpaceAtStart = ::fstatvfs(fd, &vfs) == 0
                                 ? static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize
                                 : 0;
        std::uint64_t failAfter = s.WorkingFile.FailWritesAfter;
        s.WorkingFile = WorkingFileHandle{};
        s.WorkingFile.Fd = fd;
        s.WorkingFile.Path = pattern;
        s.WorkingFile.FailWritesAfter = failAfter;
        s.WorkingFile.Pending.resize(FlushThreshold + MaxLineLength + 2);
        return true;
    }
    return false;
}

void DiscardWorkingFile(WorkingFileHandle& file) {
    FinishWrites(file);
    if (file.Fd >= 0) ::close(file.Fd);
    if (!file.Path.empty() && !file.OwnedByProject) ::unlink(file.Path.c_str());
    std::uint64_t failAfter = file.FailWritesAfter;
    file = WorkingFileHandle{};
    file.FailWritesAfter = failAfter;
}

void DeleteWorkingFile(DisassemblyState& s) { DiscardWorkingFile(s.WorkingFile); }

void GrowPending(WorkingFileHandle& f) {
    f.Pending.resize(f.PendingSize + MaxLineLength + 2);
}

void WriteLine(DisassemblyState& s, std::string_view text) {
    if (s.LoadedFromProject) return;
    if (text.size() > MaxLineLength) text = text.substr(0, MaxLineLength);
    std::memcpy(LineSpace(s), text.data(), text.size());
    CommitLine(s, text.size());
}

void WriteLineF(DisassemblyState& s, const char* format, ...) {
    char line[MaxLineLength + 64];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n < 0) n = 0;
    WriteLine(s, std::string_view(line, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof line - 1)));
}

void WriteBlankLine(DisassemblyState& s) {
    if (s.LoadedFromProject) return;
    s.WriteOk = true;
    WorkingFileHandle& f = s.WorkingFile;
    if (s.LineCount >= s.MaxLines || f.Size + 2 > MaxWorkingFileBytes) return;
    const std::uint32_t n = s.LineCount;
    s.LineIndex[n] = static_cast<std::uint32_t>(f.Size);
    s.LineSizes[n] = 0;
    s.LineCount = n + 1;
    s.LinesStored = std::max(s.LinesStored, s.LineCount);
    PendingLineSpace(f);
    AppendLineEnd(f, 0);
    if (f.PendingSize >= FlushThreshold || f.WriteFailed) s.WriteOk = FlushPending(f);
}

void TruncateListing(DisassemblyState& s, std::uint32_t lineCount) {
    if (s.LoadedFromProject || lineCount >= s.LinesStored) return;
    WorkingFileHandle& f = s.WorkingFile;
    if (!FinishWrites(f)) s.WriteOk = false;
    const std::uint64_t size = s.LineIndex[lineCount] & LineOffsetMask;
    const std::uint64_t flushed = FlushedBytes(f);
    if (size >= flushed) {
        f.PendingSize = static_cast<std::size_t>(size - flushed);
    } else {
        f.PendingSize = 0;
        if (f.Fd >= 0 && ::ftruncate(f.Fd, static_cast<off_t>(size)) != 0) s.WriteOk = false;
    }
    f.Size = size;
    for (std::uint32_t n = lineCount; n < s.LinesStored; ++n) {
        s.LineIndex[n] = 0;
        s.LineSizes[n] = 0;
        s.LineColours[n] = 0;
    }
    s.LineCount = std::min(s.LineCount, lineCount);
    s.LinesStored = lineCount;
}

void FlushWorkingFile(DisassemblyState& s) {
    WorkingFileHandle& f = s.WorkingFile;
    if (f.PendingSize != 0 || f.WriteDone.valid()) s.WriteOk = WriteTail(f, false);
}

std::size_t ReadWorkingFile(DisassemblyState& s, std::uint64_t offset, char* dst, std::size_t count) {
    WorkingFileHandle& f = s.WorkingFile;
    if (f.Fd < 0) return 0;
    if (f.WriteDone.valid() || offset + count > FlushedBytes(f)) FlushWorkingFile(s);
    std::size_t got = 0;
    while (got < count) {
        ssize_t n = ::pread(f.Fd, dst + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

std::string_view ReadLinePrefix(DisassemblyState& s, std::uint32_t n, std::uint32_t count) {
    char* buffer = s.LineReadBuffer.data();
    buffer[0] = 0;
    if (n >= s.LinesStored) return {};
    count = std::min<std::uint32_t>(count, s.LineSizes[n]);
    std::size_t got = ReadWorkingFile(s, s.LineIndex[n] & LineOffsetMask, buffer, count);
    buffer[got] = 0;
    return std::string_view(buffer, got);
}

std::string_view ReadLine(DisassemblyState& s, std::uint32_t n) { return ReadLinePrefix(s, n, 255); }

std::uint32_t FindAddressLine32(DisassemblyState& s, std::string_view key) {
    const std::int64_t first = s.CodeListingLine;
    const std::int64_t count = s.LineCount;
    if (count < first) return 0;
    std::int64_t half = (count - first) / 2;
    std::int64_t probe = first + half;
    std::string_view field;
    while (half > 2) {
        if (probe > count) probe = count;
        if (!IsAddressLine(s, static_cast<std::uint32_t>(probe), 9, field)) {
            if (probe < count) {
                ++probe;
                continue;
            }
            // No address line up to the end: take it as lying above the key, or the
            // search would stay on the last line for ever.
            half /= 2;
            probe -= half;
            continue;
        }
        if (field == key) break;
        half /= 2;
        if (field > key) probe -= half;
        else probe += half;
        if (probe < first) probe = first;
    }
    std::int64_t low = probe > first + 300 ? probe - 300 : first;
    std::int64_t high = std::min(probe + 200, count);
    for (std::int64_t n = low; n < high; ++n) {
        if (IsAddressLine(s, static_cast<std::uint32_t>(n), 9, field) && field == key) {
            MarkFound(s, static_cast<std::uint32_t>(n), 0x0900);
            return static_cast<std::uint32_t>(n + 1);
        }
    }
    return 0;
}

std::uint32_t FindAddressLine16(DisassemblyState& s, std::string_view key, std::uint32_t startLine,
                                bool allowNearest) {
    const std::int64_t last = static_cast<std::int64_t>(s.LineCount) - 1;
    std::int64_t n = startLine;
    int step = 1;
    bool belowSeen = false, aboveSeen = false, ranOff = false;
    std::string_view field;
    while (!(belowSeen && aboveSeen)) {
        n += step;
        // Past either end of the listing: no line carries the key.
        if (n > last || n < 0) {
            ranOff = true;
            break;
        }
        if (!IsAddressLine(s, static_cast<std::uint32_t>(n), 10, field)) continue;
        if (field == key) {
            MarkFound(s, static_cast<std::uint32_t>(n), 0x0A00);
            return static_cast<std::uint32_t>(n + 1);
        }
        if (field > key) {
            step = -1;
            aboveSeen = true;
        } else {
            step = 1;
            belowSeen = true;
        }
    }
    if (!allowNearest && !ranOff) return 0;
    if (n > last) n = last;
    for (; n >= 0; --n) {
        if (!IsAddressLine(s, static_cast<std::uint32_t>(n), 10, field)) continue;
        std::uint32_t segment = 0;
        for (char c : field.substr(1, 4)) segment = segment * 10 + static_cast<std::uint32_t>(c >= '0' && c <= '9' ? c - '0' : 0);
        bool error = false;
        std::uint32_t offset = HexTextToNumber(field.substr(6, 4), error);
        MarkFound(s, static_cast<std::uint32_t>(n), 0x0A00);
        s.CodeLocationSegment = segment;
        s.CodeLocationOffset = offset;
        return static_cast<std::uint32_t>(n + 1);
    }
    return 0;
}

} // namespace zorbix
