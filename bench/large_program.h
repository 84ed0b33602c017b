#pragma once
// The large real program the benchmarks load: a MinGW-built program with some megabytes of code.
#include <filesystem>

namespace zorbix::bench {

// Built once into the benchmark's build folder (the parts compile eight at a time); a path that
// does not exist when the cross compiler is missing.
std::filesystem::path LargeProgram();

// A program of the same kind with about 1 MB of code (10 parts of the large one's 40).
std::filesystem::path MidProgram();

// The large program's source built by the x86-64 cross compiler: a PE32+ image.
std::filesystem::path LargeProgram64();

} // namespace zorbix::bench
