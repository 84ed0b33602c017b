#pragma once
// The resource test program and small images with resources: loaded through the load path
// (headers only), their resources as the load read them.
#include <memory>
#include <string>

#include "analysis/pe_test_support.h"
#include "analysis/resources.h"
#include "fixtures/ne_builder.h"
#include "fixtures/resource_builder.h"
#include "support/rc_source.h"

namespace zorbix::test {

inline std::string ResourceProgram(bool is64) {
    return is64 ? Mingw64Program("resources.exe") : MingwProgram("resources.exe");
}

inline RcSource ResourceProgramSource() {
    const std::string dir = ZORBIX_RESOURCE_SOURCES;
    return ReadRcSource(dir + "/resources.h", dir + "/resources.rc");
}

// A loaded file and its resources.
struct LoadedResources {
    std::unique_ptr<LoadedPe> File = std::make_unique<LoadedPe>();
    ResourceSet Set;
    bool Loaded = false;
};

// The file at path; with bytes, those written to a file named path in a folder of its own.
inline LoadedResources LoadResources(const std::string& path, const fixtures::Bytes* bytes = nullptr) {
    LoadedResources r;
    const std::string file = bytes ? r.File->Dir.Write(path, *bytes) : path;
    r.File->Result = LoadFile(file, r.File->Host, LoadMode::HeadersOnly);
    r.Loaded = r.File->Result.Loaded;
    if (!r.Loaded) return r;
    r.Set = r.File->S().Resources;
    return r;
}

inline LoadedResources LoadResourceBytes(const fixtures::Bytes& bytes) { return LoadResources("image.exe", &bytes); }

inline const std::string ResourcesBanner = "+++++++++++++++++++ RESOURCES +++++++++++++++++++";

// The small program of SmallProgram with section as ".rsrc" at 0x3000, the resource directory
// pointing at its start.
inline constexpr std::uint32_t ResourceSectionRva = 0x3000;
inline fixtures::PeImage ProgramWithResources(const fixtures::PeResourceSection& section) {
    fixtures::PeImage image = SmallProgram({{".rsrc", ResourceSectionRva, fixtures::PeReadOnlyData, section.Data}});
    image.ResourceDirectoryRva = ResourceSectionRva;
    image.ResourceDirectorySize = static_cast<std::uint32_t>(section.Data.size());
    return image;
}

} // namespace zorbix::test
