/*
 * Generates C source files, builds them with a MinGW cross compiler and gives the path of the
 * resulting program. The three public functions differ only in the number of parts, the name and
 * the compiler they pass on. A program already on disk is returned as it is, so a change to the
 * generated code or the flags shows only after its folder is deleted. When a build fails the path
 * names no file, so callers must check that it exists.
 */
#include "large_program.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace zorbix::bench {

namespace {

constexpr int FunctionsPerPart = 400; // about 108 KB of code a part

// One translation unit of generated functions: arithmetic, a switch, calls to the C runtime and
// to USER32 and KERNEL32, and texts in the data object whose addresses are pushed.
void WritePart(const std::filesystem::path& path, int part, int parts) {
    std::ofstream out(path);
    out << "#include <stdio.h>\n#include <string.h>\n#include <windows.h>\n";
    const int first = part * FunctionsPerPart, count = parts * FunctionsPerPart;
    // Each function calls the next, and the last one of a part calls into the following part, so
    // the prototypes come first. The remainder closes the ring: with 40 parts, fn_15999 calls
    // fn_0.
    for (int i = first; i < first + FunctionsPerPart; ++i)
        out << "char text_" << i << "[] = \"Message number " << i << " of the generated program\";\n"
            << "int fn_" << (i + 1) % count << "(int, int);\n";
    for (int i = first; i < first + FunctionsPerPart; ++i) {
        // The multiplier runs from 3 to 99 and so varies between neighbouring functions. The
        // values 6 and 7 of the switch fall to default, and b | 1 keeps the divisor from being 0.
        out << "int fn_" << i << "(int a, int b) {\n"
            << "    int r = a * " << i % 97 + 3 << " + b;\n"
            << "    switch ((a ^ b) & 7) {\n"
            << "    case 0: r += strlen(text_" << i << "); break;\n"
            << "    case 1: r ^= GetTickCount(); break;\n"
            << "    case 2: r -= a / (b | 1); break;\n"
            << "    case 3: printf(\"%s %d\\n\", text_" << i << ", r); break;\n"
            << "    case 4: r = MessageBoxA(0, text_" << i << ", \"t\", 0); break;\n"
            << "    case 5: r <<= (b & 3); break;\n"
            << "    default: r = r * 31 + " << i << ";\n    }\n"
            << "    for (int k = 0; k < (b & 15); ++k) r = (r >> 1) ^ (r * 7 + k);\n"
            << "    return r + (a > 1000 ? fn_" << (i + 1) % count << "(r & 3, a) : 0);\n}\n";
    }
    // Only one part may define main, or the link would fail on a duplicate symbol.
    if (part == 0) out << "int main(int argc, char** argv) { return fn_0(argc, 0); }\n";
}

// The program of parts parts, built once by compiler as name.exe in the folder name_program.
std::filesystem::path GeneratedProgram(int parts, const std::string& name,
                                       const std::string& compiler = "i686-w64-mingw32-gcc") {
    const std::filesystem::path dir = std::filesystem::path(ZORBIX_BENCH_BINARY_DIR) / (name + "_program");
    const std::filesystem::path exe = dir / (name + ".exe");
    if (std::filesystem::exists(exe)) return exe;
    std::filesystem::create_directories(dir);
    for (int p = 0; p < parts; ++p)
        WritePart(dir / ("part" + std::to_string(p) + ".c"), p, parts);
    // xargs fails if any compilation does, and the && then skips the link. The library follows the
    // objects because the linker resolves MessageBoxA from left to right.
    const std::string compile = "cd '" + dir.string() + "' && ls part*.c | xargs -P 8 -n 1 " + compiler +
                                " -O1 -fno-inline "
                                "-mno-accumulate-outgoing-args -w -c && " +
                                compiler + " -o '" + exe.string() + "' part*.o -luser32";
    // A partial program left behind would pass the check above as a finished one on the next run.
    if (std::system(compile.c_str()) != 0) std::filesystem::remove(exe);
    return exe;
}

} // namespace

std::filesystem::path LargeProgram() { return GeneratedProgram(40, "large"); }

// 10 parts of 400 functions, about 1.08 MB of code by the figure above.
std::filesystem::path MidProgram() { return GeneratedProgram(10, "mid"); }

// The separate name gives it a folder of its own, so its objects don't mix with the 32-bit ones.
std::filesystem::path LargeProgram64() { return GeneratedProgram(40, "large64", "x86_64-w64-mingw32-gcc"); }

} // namespace zorbix::bench
