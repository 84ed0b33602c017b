// The widgets' tests run without a display and never touch the user's settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "gui/zorbix_app.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string config = (std::filesystem::temp_directory_path() / "zorbix-gui-test-XXXXXX").string();
    if (::mkdtemp(config.data())) setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    zorbix::zorbixApp app(argc, argv); // its key routing is under test too
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(config, ec);
    return result;
}
