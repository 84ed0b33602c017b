// Writes the images the fixture builders make into a folder, so that listings of them can be
// compared between two builds of the batch tool (scripts/compare_listings.sh).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "fixtures/le_builder.h"
#include "fixtures/ne_builder.h"
#include "fixtures/pe_builder.h"

using namespace zorbix::fixtures;

namespace {

// A file that cannot be opened leaves the stream in a failed state. The write then does nothing
// and the result is false.
bool Save(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// Two code sections, imports reached through FF 15 and a thunk, an export and a pushed text.
Bytes TwoCodeObjects() {
    PeImage image;
    image.EntryPointRva = 0x1000;
    // The import data is laid out for address 0x4000 and holds addresses of its own, so the .idata
    // section below must stand at the same place.
    PeImportData imports = BuildImports(
        0x4000, {{"KERNEL32.dll", {{"ExitProcess"}, {"GetTickCount"}}}, {"USER32.dll", {{"MessageBoxA"}, {"", 0, 7}}}});
    // The first import slot as an absolute address, image base included, because FF 15 and FF 25
    // take one in 32-bit code.
    const std::uint32_t slot = 0x400000 + imports.AddressTableRvas[0];
    // The push loads 00403000, the start of .data, where the text is copied below.
    Bytes code = {0x55, 0x8B, 0xEC, 0x68, 0x00, 0x30, 0x40, 0x00, 0xFF, 0x15};
    // Low byte first, as the processor reads it.
    for (int i = 0; i < 4; ++i)
        code.push_back(static_cast<std::uint8_t>(slot >> (8 * i)));
    // The call starts at offset 14 and ends at 19. Adding 5 gives 24, the place of the FF 25 jump,
    // which goes through the second slot.
    Bytes tail = {0xE8, 0x05, 0x00, 0x00, 0x00, 0x5D, 0xC3, 0x00, 0x00, 0x00, 0xFF, 0x25};
    code.insert(code.end(), tail.begin(), tail.end());
    for (int i = 0; i < 4; ++i)
        code.push_back(static_cast<std::uint8_t>((slot + 4) >> (8 * i)));
    Bytes second = {0x8B, 0x45, 0x08, 0x0F, 0xB6, 0xC0, 0xD9, 0xE8, 0xDE, 0xC9, 0xC3, 0x90, 0x90};
    Bytes data(0x80, 0);
    const char text[] = "Hello from the data object, long enough to wrap around at least once here";
    // sizeof counts the terminator, so the text in the image ends with a zero byte.
    std::copy(text, text + sizeof text, data.begin());
    // The two exported addresses are the starts of the two code sections.
    PeExportData exports = BuildExports(0x5000, {"two.dll", 1, {0x1000, 0x2000}, {{"Start", 0}, {"Second", 1}}});
    image.ExportDirectoryRva = exports.DirectoryRva;
    image.ExportDirectorySize = exports.DirectorySize;
    image.ImportDirectoryRva = imports.DirectoryRva;
    image.ImportDirectorySize = imports.DirectorySize;
    image.Sections = {{".text", 0x1000, PeCode, code},
                      {"CODE2", 0x2000, PeCode, second},
                      {".data", 0x3000, PeData, data},
                      {".idata", 0x4000, PeData, imports.Data},
                      {".edata", 0x5000, PeReadOnlyData, exports.Data}};
    return BuildPe(image);
}

Bytes RandomBytes(std::mt19937& rng, std::size_t size) {
    Bytes b(size);
    for (auto& v : b)
        v = static_cast<std::uint8_t>(rng());
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zorbix_fixture_images DIR RANDOM-COUNT\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    // The chain stops at the first file that cannot be written.
    bool ok = Save(dir, "two_objects.exe", TwoCodeObjects()) && Save(dir, "sample_ne.exe", BuildNe(SampleNe())) &&
              Save(dir, "driver.386", BuildLe(DriverWithThreeObjects()));
    // The seed is fixed, so each run with the same count writes the same bytes and the listings
    // can be compared.
    std::mt19937 rng(20261218);
    Bytes com = RandomBytes(rng, 3000);
    const char dollar[] = "Text of a COM file$";
    // The terminator is left out; the text ends with its dollar sign, among the random bytes.
    std::copy(dollar, dollar + sizeof dollar - 1, com.begin() + 100);
    ok = ok && Save(dir, "tiny.com", com);
    const int count = std::stoi(argv[2]);
    // Files 9, 19 and so on have 70000 to 74999 bytes, the others 1 to 6000.
    for (int i = 0; i < count && ok; ++i) {
        // Mostly small files, some past one 64 KB segment; a few all zeros or all one byte.
        std::size_t size = (i % 10 == 9) ? 70000 + rng() % 5000 : 1 + rng() % 6000;
        // The bytes are drawn even where a fill replaces them. Drawing fewer would change each
        // file after this one.
        Bytes b = RandomBytes(rng, size);
        if (i % 25 == 3) std::fill(b.begin(), b.end(), 0);
        if (i % 25 == 7) std::fill(b.begin(), b.end(), static_cast<std::uint8_t>(rng()));
        ok = Save(dir, "raw" + std::to_string(i) + ".bin", b);
    }
    if (!ok) std::fprintf(stderr, "zorbix_fixture_images: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
