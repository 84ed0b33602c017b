#include "listing/walk_common.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "analysis/input_file.h"
#include "decoder/code_bytes.h"
#include "decoder/text.h"

namespace zorbix {

std::uint32_t ReadCodeRegion(DisassemblyState& s) {
    std::uint32_t got = ReadInput(s, s.CodeFileOffset, s.RawImageSize);
    std::fill(s.FileBuffer.begin() + got, s.FileBuffer.end(), 0);
    return got;
}

std::uint32_t ZeroRunLine(DisassemblyState& s, const DecodeContext& c, std::uint32_t index) {
    std::uint32_t n = 1;
    while (n < 10 && index + n < s.WalkLength && CodeByte(c, index + n) == 0) ++n;
    static constexpr char Counts[][3] = {" 0", " 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", "10"};
    TextOut out(s.Decode.Decoder);
    out.Put("db ");
    out.Put(Counts[n]);
    out.Put(" DUP(0)");
    out.Finish();
    if (index + n >= s.WalkLength || CodeByte(c, index + n) != 0) s.BlankAfter = true;
    return index + n - 1;
}

std::uint32_t ZeroFillerLine(DisassemblyState& s, std::uint32_t index, std::uint32_t bytes) {
    TextOut out(s.Decode.Decoder);
    out.Put(bytes == 1 ? "db 0" : "db 2 DUP(0)");
    out.Finish();
    s.BlankAfter = true;
    return index + bytes - 1;
}

void ReportListingFull(DisassemblyState& s, Host& host, std::string_view statusText) {
    host.Beep();
    host.StatusText(statusText);
    // At the text limit the arrays still have room: say how many lines were made.
    unsigned long lines = s.LineCount + 200 >= s.MaxLines ? s.MaxLines : s.LineCount;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Orlenix could only allocate enough memory to process %lu lines of Text.\n\nThe "
                  "disassembly listing will not be complete and search functions may not be "
                  "successful.\n\nYou can free/add additional memory by closing all other programs, "
                  "increasing RAM and/or virtual memory. Also be sure to have at least 150MB of free "
                  "space on your working drive.\n\nIf you are running Win 3.1 with Win32S, please note "
                  "that Orlenix works better in Windows 95 when disassembling large files",
                  lines);
    ShowMessage(host, "Orlenix User Message", text);
}

void ReportWriteFailure(DisassemblyState& s, Host& host, unsigned percent) {
    std::uint64_t freeNow = 0;
    struct statvfs vfs {};
    if (s.WorkingFile.Fd >= 0 && ::fstatvfs(s.WorkingFile.Fd, &vfs) == 0)
        freeNow = static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    char text[1024];
    std::snprintf(text, sizeof text,
                  "Disassembly is only %lu percent complete. The disassembly listing will not be "
                  "complete and search functions may not be successful.\n\nThere is currently %llu "
                  "bytes of free space on the working drive. There was %llu MB of free space before "
                  "the start of this disassembly.\n\nBe sure that you have at least 150MB or more of "
                  "free disk space on your working drive before starting Orlenix.\n\n",
                  static_cast<unsigned long>(percent), static_cast<unsigned long long>(freeNow),
                  static_cast<unsigned long long>(s.FreeSpaceAtStart / 1024000));
    ShowMessage(host, "Orlenix User Message", text);
}

} // namespace zorbix
