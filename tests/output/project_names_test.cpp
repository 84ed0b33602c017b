// The names that go together in a project: the text name offered, the project file of a text
// file, and the listing and program of a project file; the rules cut the file name, never a folder.
#include <gtest/gtest.h>

#include "output/project_names.h"

namespace zorbix {
namespace {

TEST(ProjectNames, FollowTheirRules) {
    struct Case {
        const char* Rule;
        std::string In, Out;
    };
    const Case cases[] = {
        {"offered", DefaultTextFileName("prog.exe"), "prog.alf"},
        {"offered", DefaultTextFileName("prog"), "prog.alf"},
        {"offered", DefaultTextFileName("tool.com.bin"), "tool.com.alf"},
        {"offered", DefaultTextFileName("my.prog.exe"), "my.prog.alf"},
        {"project", ProjectPathFor("prog.alf"), "prog.opj"},
        {"project", ProjectPathFor("/home/u/dir/prog.alf"), "/home/u/dir/prog.opj"},
        {"project", ProjectPathFor("list.txt1"), "list.topj"},
        {"project", ProjectPathFor("prog.ALF"), "prog.opj"},
        {"project", ProjectPathFor("abcd"), "aopj"},
        {"project", ProjectPathFor("abc"), "abc.opj"},
        {"project", ProjectPathFor("/a.long/x"), "/a.long/x.opj"},
        {"project", ProjectPathFor("dir.d/ab"), "dir.d/ab.opj"},
        {"listing", ProjectListingPath("/home/u/prog.opj"), "/home/u/prog.alf"},
        {"listing", ProjectListingPath("ab.opj"), "ab.alf"},
        {"program", ProjectSourcePath("/home/u/prog.opj", "exe"), "/home/u/prog.exe"},
        {"program", ProjectSourcePath("prog.opj", "dll"), "prog.dll"},
        {"program", ProjectSourcePath("dir/firmware.opj", ""), "dir/firmware"},
        {"program", ProjectSourcePath("page.opj", "html"), "page.html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.In, c.Out) << c.Rule;
}

} // namespace
} // namespace zorbix
