#pragma once
// The large real program the benchmarks load: a MinGW-built program with some megabytes of code.
#include <filesystem>

namespace zorbix::bench {

// Built once into the benchmark's build folder (the parts compile in parallel); a path that does
// not exist when the cross compiler is missing.
std::filesystem::path LargeProgram();

} // namespace zorbix::bench
