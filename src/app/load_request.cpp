#include "app/load_request.h"

#include <filesystem>

#include "listing/system_modules.h"

namespace zorbix {

LoadRequest LoadFrom(const std::string& folder) {
    LoadRequest request;
    if (!folder.empty()) request.WorkingFileFolders.push_back(folder);
    std::error_code ec;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(ec);
    if (!ec) request.WorkingFileFolders.push_back(temporary.string());
    request.ModuleFolders.push_back(SystemDirectory().string());
    if (!folder.empty()) request.ModuleFolders.push_back(folder);
    return request;
}

} // namespace zorbix
