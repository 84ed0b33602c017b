#include "base/file_removals.h"

#include <unistd.h>

#include <chrono>
#include <system_error>

namespace zorbix {

void FileRemovals::Remove(const std::string& path) {
    std::erase_if(Pending_, [](const std::future<void>& f) {
        return f.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    try {
        Pending_.push_back(std::async(std::launch::async, [path] { ::unlink(path.c_str()); }));
    } catch (const std::system_error&) {
        ::unlink(path.c_str());
    }
}

} // namespace zorbix
