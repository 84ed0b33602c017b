#pragma once
// The large real program the benchmarks load: a MinGW-built program with some megabytes of code.
#include <filesystem>
#include <string>

#include "app/load_request.h"

namespace zorbix::bench {

// Built once into the benchmark's build folder (the parts compile eight at a time); a path that
// does not exist when the cross compiler is missing.
std::filesystem::path LargeProgram();

// A program of the same kind with about 1 MB of code (10 parts of the large one's 40).
std::filesystem::path MidProgram();

// The large program's source built by the x86-64 cross compiler: a PE32+ image.
std::filesystem::path LargeProgram64();

// The load the Open command makes of a program in folder, its flat walk on the cores as the
// environment says (ZORBIX_WALK_THREADS, ZORBIX_WALK_CHUNK_BYTES), so that runs can be compared.
inline LoadRequest LoadIn(const std::string& folder) {
    LoadRequest request = LoadFrom(folder);
    request.WalkPlan = WalkPlanFromEnvironment();
    return request;
}

} // namespace zorbix::bench
