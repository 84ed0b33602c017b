// What the code's resource references say, against the test program's resources: the label, the
// string's text, the dialog's caption, the control's text and its dialogs, and nothing for an id
// the program has no resource of.
#include "listing/resource_refs.h"

#include <gtest/gtest.h>

#include "analysis/resource_test_support.h"

namespace zorbix {
namespace {

using enum ResourceUse;

TEST(ResourceRefs, NameTheProgramsOwnResourcesOnly) {
    const test::LoadedResources r = test::LoadResources(test::ResourceProgram(false));
    ASSERT_TRUE(r.Loaded);
    struct Case {
        ResourceUse Use;
        std::uint32_t Id;
        std::optional<std::string> Label;
        std::optional<std::u16string> Text = std::nullopt;
        std::string Dialogs = "";
    };
    const Case cases[] = {
        {String, 2, "* Possible String Resource 2", u"Unknown switch"},
        {String, 1, "* Possible String Resource 1",
         u"Hello from the resource test program"}, // U.S. English, not the German the file has first
        {String, 200, std::nullopt},               // the computed id's base
        {Dialog, 100, "* Possible Dialog Resource 100", u"About the resource test program"},
        {Dialog, 102, std::nullopt},
        {Control, 1, "* Possible Control 1", u"OK", "Dialogs 100, 101"},
        {Control, 1001, "* Possible Control 1001", u"&Verbose"},
        {Control, 1005, "* Possible Control 1005", u""}, // an edit field without a text
        {Control, 1011, "* Possible Control 1011"},      // an icon's static names its icon by number
        {Control, 5000, std::nullopt},
        {Control, 0xFFFF, std::nullopt}, // the id of statics no code asks for, in this DIALOG
        {Menu, 200, "* Possible Menu Resource 200"},
        {Menu, 300, std::nullopt},
        {Accelerators, 300, "* Possible Accelerators Resource 300"},
        {Icon, 400, "* Possible Icon Resource 400"},
        {Icon, 32512, std::nullopt}, // the system's application icon
        {Cursor, 401, "* Possible Cursor Resource 401"},
        {Bitmap, 402, "* Possible Bitmap Resource 402"},
        {Bitmap, 400, std::nullopt},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(ResourceRefLabel(k.Use, k.Id));
        const std::optional<ResourceRefNote> note = DescribeResourceRef(r.Set, k.Use, k.Id);
        ASSERT_EQ(note.has_value(), k.Label.has_value());
        if (!note) continue;
        EXPECT_EQ(note->Label, *k.Label);
        EXPECT_EQ(note->Text, k.Text);
        EXPECT_EQ(note->Dialogs, k.Dialogs);
    }
}

} // namespace
} // namespace zorbix
