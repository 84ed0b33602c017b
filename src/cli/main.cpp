// zorbix-dasm: writes the listing of one file, as the interactive program would build it.
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>

#include "app/analyse_file.h"
#include "cli/batch_host.h"
#include "listing/listing_reader.h"
#include "listing/working_file_registry.h"

namespace {

const char* const Usage =
    "usage: zorbix-dasm [--offset HEX] [--16 | --32] [-o FILE] INPUT\n"
    "  Writes the disassembly listing of INPUT (PE, NE, LE, or raw code) to FILE or stdout.\n"
    "  --offset HEX  start offset of a raw binary file, in hexadecimal (default 00000000)\n"
    "  --16, --32    take a raw binary file as 16-bit or 32-bit code (default: 16-bit for\n"
    "                .com files, else 32-bit)\n"
    "  -o FILE       write the listing to FILE instead of stdout\n"
    "Exit status: 0 listing written, 1 load failed, 2 usage error.\n";

void RemoveWorkingFileAndExit(int sig) {
    zorbix::UnlinkRegisteredWorkingFiles();
    ::_exit(128 + sig);
}

struct Options {
    std::string Offset = "00000000";
    std::optional<bool> SixteenBit;
    std::string Output;
    std::string Input;
};

std::optional<Options> ParseArguments(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if ((a == "--offset" || a == "-o") && i + 1 < argc) {
            (a == "-o" ? o.Output : o.Offset) = argv[++i];
        } else if (a == "--16" || a == "--32") {
            if (o.SixteenBit) return std::nullopt;
            o.SixteenBit = a == "--16";
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return std::nullopt;
        } else if (o.Input.empty()) {
            o.Input = a;
        } else {
            return std::nullopt;
        }
    }
    if (o.Input.empty()) return std::nullopt;
    return o;
}

// Copies the working file byte for byte to out.
bool CopyListing(zorbix::DisassemblyState& s, std::FILE* out) {
    zorbix::FlushWorkingFile(s.Listing);
    static char block[1 << 16];
    std::uint64_t offset = 0;
    while (offset < s.Listing.WorkingFile.Size) {
        std::size_t got = zorbix::ReadWorkingFile(s.Listing, offset, block, sizeof block);
        if (got == 0) break;
        if (std::fwrite(block, 1, got, out) != got) return false;
        offset += got;
    }
    return std::fflush(out) == 0;
}

bool WriteListing(zorbix::DisassemblyState& s, const std::string& path) {
    if (path.empty()) return CopyListing(s, stdout);
    // A device or a pipe (/dev/null, a FIFO) is written where it stands: a rename would put a
    // regular file in its place.
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return false;
        bool ok = CopyListing(s, out);
        return std::fclose(out) == 0 && ok;
    }
    // Written beside the target and renamed over it, so a failed write leaves no half listing.
    std::string temp = path + ".part";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return false;
    bool ok = CopyListing(s, out);
    ok = std::fclose(out) == 0 && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    std::remove(temp.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(Usage, stdout);
        return 0;
    }
    std::optional<Options> options = ParseArguments(argc, argv);
    if (!options) {
        std::fputs(Usage, stderr);
        return 2;
    }
    std::signal(SIGINT, RemoveWorkingFileAndExit);
    std::signal(SIGTERM, RemoveWorkingFileAndExit);
    std::signal(SIGPIPE, SIG_IGN);

    auto state = std::make_unique<zorbix::DisassemblyState>();
    zorbix::DisassemblyState& s = *state;
    zorbix::BatchHost host(options->Offset, options->SixteenBit);
    if (!zorbix::OpenInputFile(s.Input, options->Input)) {
        zorbix::ShowMessage(host, "Error", "Could Not Get File Handle");
        return 1;
    }
    bool loaded = zorbix::AnalyseFile(s, host, false);
    int status = 0;
    if (!loaded) {
        status = 1;
    } else if (!WriteListing(s, options->Output)) {
        host.Message("Error", "Could Not Write Listing File", zorbix::MessageKind::Info);
        status = 1;
    }
    zorbix::ReleaseAll(s);
    return status;
}
