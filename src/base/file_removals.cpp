#include "base/file_removals.h"

#include <unistd.h>

#include <chrono>
#include <system_error>

#include "base/temporary_files.h"

namespace zorbix {

void FileRemovals::Remove(const std::string& path, int slot) {
    std::erase_if(Pending_, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // Unregistered only once it is gone: till then an ending signal removes it.
    const auto remove = [path, slot] {
        ::unlink(path.c_str());
        UnregisterTemporaryFile(slot);
    };
    try {
        Pending_.push_back(std::async(std::launch::async, remove));
    } catch (const std::system_error&) {
        remove();
    }
}

} // namespace zorbix
