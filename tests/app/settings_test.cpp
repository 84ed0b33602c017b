#include "app/settings.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>

#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

using test::TempDir;

TEST(Settings, MissingOrDamagedFilesReadAsDefaults) {
    TempDir dir;
    // The null entry loads no file at all and the empty string loads an empty one. In the third
    // text the first header lacks its bracket, so F1=99 must not become a height of -99; F5 holds
    // no number and F15 has no equals sign.
    const char* const contents[] = {nullptr, "", "garbage\n[DEFAULT FONT\nF1=99\n[DEFAULT FONT]\nF5=bold\nF15\n"};
    for (const char* content : contents) {
        IniFile ini;
        if (content) {
            dir.Write("orlenix5.ini", std::vector<unsigned char>(content, content + std::strlen(content)));
            ini.Load(dir.Path() / "orlenix5.ini");
        }
        SettingsRecord s;
        // A value other than the default, so the 1 expected below can only come from
        // ReadStartupSettings.
        s.FilterIndex = 9;
        ReadStartupSettings(s, ini);
        EXPECT_EQ(s.FilterIndex, 1u);
        EXPECT_EQ(s.ViewLogFont.Height, -11);
        EXPECT_EQ(s.ViewLogFont.Weight, 400);
        EXPECT_EQ(s.ViewLogFont.OutPrecision, 3);
        EXPECT_EQ(s.ViewLogFont.ClipPrecision, 2);
        EXPECT_EQ(s.ViewLogFont.Quality, 1);
        EXPECT_EQ(s.ViewLogFont.PitchAndFamily, 49);
        EXPECT_EQ(s.ViewLogFont.FaceName, "Courier New");
        EXPECT_EQ(s.FontDialogFlags, 195u);
        EXPECT_EQ(s.FontStyleText, "Regular");
        EXPECT_EQ(s.FontType, 8192);
    }
}

TEST(Settings, DefaultFontRoundTripsThroughTheFile) {
    TempDir dir;
    SettingsRecord s;
    // The record keeps the height negative while F1 holds it with the sign turned: -16 is written
    // as 16.
    s.ViewLogFont.Height = -16;
    s.ViewLogFont.Weight = 700;
    s.ViewLogFont.Italic = 1;
    s.ViewLogFont.CharSet = 0xEE;
    s.ViewLogFont.FaceName = "DejaVu Sans Mono";
    s.FontStyleText = "Bold Italic";
    IniFile ini;
    // This key is set before the font is stored and must survive it, since the filter index is
    // read back as 3.
    ini.Set("FILE FILTER", "Filter", "3");
    StoreDefaultFont(s, ini);
    // The test does not create cfg, so Save has to make the folder itself.
    std::filesystem::path path = dir.Path() / "cfg" / "orlenix5.ini";
    ASSERT_TRUE(ini.Save(path));
    std::string text = test::ReadFileText(path);
    EXPECT_NE(text.find("[DEFAULT FONT]\nF1=16\nF2=0\nF3=0\nF4=0\nF5=700\nF6=1\nF7=0\nF8=0\nF9=238\n"
                        "F10=3\nF11=2\nF12=1\nF13=49\nF14=195\nF15=DejaVu Sans Mono\nF16=Bold Italic\nF17=8192\n"),
              std::string::npos)
        << text;

    IniFile back;
    ASSERT_TRUE(back.Load(path));
    SettingsRecord t;
    ReadStartupSettings(t, back);
    EXPECT_EQ(t.FilterIndex, 3u);
    EXPECT_EQ(t.ViewLogFont.Height, -16);
    EXPECT_EQ(t.ViewLogFont.Weight, 700);
    EXPECT_EQ(t.ViewLogFont.Italic, 1);
    EXPECT_EQ(t.ViewLogFont.CharSet, 0xEE);
    EXPECT_EQ(t.ViewLogFont.FaceName, "DejaVu Sans Mono");
    EXPECT_EQ(t.FontStyleText, "Bold Italic");
}

TEST(Settings, KeysAreFoundWithoutRegardToCaseAndTextsAreCut) {
    TempDir dir;
    const char* content = "[directory]\nlastdir = /home/user/a/very/long/directory/name/for/the/test\n"
                          "[Default Font]\nf1=4294967285\n"; // "%lu" of -(+11): a positive height
    dir.Write("orlenix5.ini", std::vector<unsigned char>(content, content + std::strlen(content)));
    IniFile ini;
    ASSERT_TRUE(ini.Load(dir.Path() / "orlenix5.ini"));
    // The key is written in lower case with blanks around the equals sign. The limit of 31 bytes
    // ends the path after "director".
    EXPECT_EQ(ini.GetString("Directory", "LastDir", "", 31), "/home/user/a/very/long/director");
    SettingsRecord s;
    ReadStartupSettings(s, ini);
    EXPECT_EQ(s.ViewLogFont.Height, 11);
}

// Heights beyond the font dialog's sizes (512 points, 683 pixels) are held at its edge, their
// sign kept; weights at the heaviest.
TEST(Settings, FontSizesAreHeldWithinTheFontDialogsRange) {
    struct Case {
        const char* F1;
        const char* F5;
        std::int32_t Height, Weight;
    };
    const Case cases[] = {
        {"11", "400", -11, 400},          {"0", "0", -11, 0},
        {"683", "1000", -683, 1000},      {"684", "1001", -683, 1000},
        {"100000", "100000", -683, 1000}, {"4294867296", "700", 683, 700}, // "%lu" of -(+100000)
        {"2147483648", "400", -683, 400}, {"2147483647", "400", -683, 400},
    };
    for (const Case& c : cases) {
        IniFile ini;
        ini.Set("DEFAULT FONT", "F1", c.F1);
        ini.Set("DEFAULT FONT", "F5", c.F5);
        SettingsRecord s;
        ReadStartupSettings(s, ini);
        EXPECT_EQ(s.ViewLogFont.Height, c.Height) << c.F1;
        EXPECT_EQ(s.ViewLogFont.Weight, c.Weight) << c.F5;
    }
}

TEST(Settings, CutsKeepCharactersWhole) {
    TempDir dir;
    const std::string face = std::string(30, 'x') + "\xC3\xA9";        // an e acute across the 31-byte room
    const std::string style = std::string(29, 'y') + "\xC3\xBC" + "z"; // a u umlaut that just fits
    const std::string content = "[DEFAULT FONT]\nF15=" + face + "\nF16=" + style + "\n";
    dir.Write("orlenix5.ini", std::vector<unsigned char>(content.begin(), content.end()));
    IniFile ini;
    ASSERT_TRUE(ini.Load(dir.Path() / "orlenix5.ini"));
    SettingsRecord s;
    ReadStartupSettings(s, ini);
    EXPECT_EQ(s.ViewLogFont.FaceName, std::string(30, 'x'));
    EXPECT_EQ(s.FontStyleText, style.substr(0, 31));
}

// A settings file that is no regular file (a FIFO, a link to /dev/zero) is refused at once and
// the defaults hold; a regular one is read up to a bound, a line of it up to a bound.
TEST(Settings, OnlyABoundedRegularFileIsRead) {
    TempDir dir;
    const std::filesystem::path path = dir.Path() / "orlenix5.ini";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    IniFile ini;
    EXPECT_FALSE(ini.Load(path));
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/dev/zero", path);
    EXPECT_FALSE(ini.Load(path));
    std::filesystem::remove(path);

    // A long line first: its key is cut and does not count; the settings after it still do. Past
    // a megabyte nothing more is read.
    const std::string content = "[FILE FILTER]\n" + std::string(5000, 'x') + "=1\nFilter=4\n[Directory]\n" +
                                std::string(1 << 20, ';') + "\nLastDir=/far\n";
    dir.Write("orlenix5.ini", std::vector<unsigned char>(content.begin(), content.end()));
    ASSERT_TRUE(ini.Load(path));
    EXPECT_EQ(ini.GetInt("FILE FILTER", "Filter", 0), 4);
    EXPECT_EQ(ini.GetString("FILE FILTER", std::string(5000, 'x'), "none", 99), "none");
    EXPECT_EQ(ini.GetString("Directory", "LastDir", "none", 99), "none");
}

// Written as every file is: a link to a settings file kept elsewhere (a dotfiles folder) is
// written through and stays a link, a link at the old ".new" name is never written through, the
// file keeps its mode, and a folder that takes no file fails with the reason.
TEST(Settings, AreWrittenThroughALinkBesideTheFileAndFailWithTheirReason) {
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.Path() / "dotfiles");
    fs::create_directories(dir.Path() / "cfg");
    const fs::path kept = dir.Path() / "dotfiles" / "orlenix5.ini";
    dir.Write("dotfiles/orlenix5.ini", {'[', 'x', ']', '\n'});
    ::chmod(kept.c_str(), 0600);
    const fs::path path = dir.Path() / "cfg" / "orlenix5.ini";
    fs::create_symlink("../dotfiles/orlenix5.ini", path);
    const std::string victim = dir.Write("victim.txt", {'v'});
    fs::create_symlink("../victim.txt", dir.Path() / "cfg" / "orlenix5.ini.new");
    IniFile ini;
    ini.Set("FILE FILTER", "Filter", "3");
    std::string reason;
    ASSERT_TRUE(ini.Save(path, &reason)) << reason;
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(test::ReadFileText(kept), "[FILE FILTER]\nFilter=3\n");
    EXPECT_EQ(fs::status(kept).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::ReadFileText(victim), "v");
    for (const fs::path& folder : {dir.Path() / "cfg", dir.Path() / "dotfiles"})
        for (const auto& e : fs::directory_iterator(folder))
            EXPECT_NE(e.path().filename().string().rfind(".zorbix-", 0), 0u) << e.path();

    // A settings file that is a folder, and one in a folder that is a file.
    fs::create_directories(dir.Path() / "folder" / "orlenix5.ini");
    EXPECT_FALSE(ini.Save(dir.Path() / "folder" / "orlenix5.ini", &reason));
    EXPECT_EQ(reason, std::strerror(EISDIR));
    EXPECT_FALSE(ini.Save(dir.Path() / "victim.txt" / "orlenix5.ini", &reason));
    EXPECT_EQ(reason, std::strerror(ENOTDIR));
    EXPECT_EQ(test::ReadFileText(victim), "v");
}

// SaveSettings tells the user, with the file's name and the reason.
TEST(Settings, ASettingsFileThatCannotBeWrittenIsTold) {
    TempDir dir;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    const std::string file = dir.Write("file", {'f'});
    ::setenv("XDG_CONFIG_HOME", file.c_str(), 1); // a file where the folder should be
    IniFile ini;
    test::ScriptedHost host;
    EXPECT_FALSE(SaveSettings(ini, host));
    const std::string path = file + "/orlenix5.ini";
    EXPECT_EQ(host.MessageLines(), std::vector<std::string>{"Error: Could Not Save the Settings to " + path});
    EXPECT_EQ(host.FailureReasons, std::vector<std::string>{path + ": " + std::strerror(ENOTDIR)});
    ::setenv("XDG_CONFIG_HOME", dir.Path().c_str(), 1);
    host.Messages.clear();
    EXPECT_TRUE(SaveSettings(ini, host));
    EXPECT_TRUE(host.Messages.empty());
    if (old)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Settings, LivesInTheUsersConfigurationDirectory) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv may invalidate the pointer from getenv; later old serves just as a
    // null test.
    std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg-home", 1);
    EXPECT_EQ(SettingsFilePath(), std::filesystem::path("/tmp/cfg-home/orlenix5.ini"));
    ::unsetenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    EXPECT_EQ(SettingsFilePath(), std::filesystem::path(home ? home : ".") / ".config" / "orlenix5.ini");
    if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

} // namespace
} // namespace zorbix
