// The format told before a load (to know whether the raw-binary question comes first) is the one
// the load's detection tells, read without touching the load's buffer.
#include <gtest/gtest.h>

#include "analysis/detect.h"
#include "fixtures/le_builder.h"
#include "fixtures/ne_builder.h"
#include "fixtures/pe_builder.h"
#include "support/temp_dir.h"

namespace zorbix {
namespace {

// Builds a file of zeros with the MZ signature, the new header's offset at 0x3C and the signature
// given at that offset. The size must be at least 0x40, because the offset field is written
// without a check.
std::vector<unsigned char> Mz(std::size_t size, std::uint32_t newHeader, const char* signature) {
    std::vector<unsigned char> b(size, 0);
    b[0] = 'M';
    b[1] = 'Z';
    for (int i = 0; i < 4; ++i)
        b[0x3C + i] = static_cast<unsigned char>(newHeader >> (8 * i));
    // The signature is cut at the end of the file: size 0x41 with the header at 0x40 keeps just
    // one character.
    for (std::size_t i = 0; signature[i] && newHeader + i < size; ++i)
        b[newHeader + i] = static_cast<unsigned char>(signature[i]);
    return b;
}

TEST(FormatOf, TellsWhatTheLoadsDetectionTellsAndLeavesItsBufferAlone) {
    fixtures::PeImage pe;
    pe.Sections = {{.Name = ".text", .Rva = 0x1000, .Flags = fixtures::PeCode, .Data = {0xC3}}};
    fixtures::LeImage le;
    le.Objects = {{.Name = "CODE", .Data = {0xC3}}};
    const fixtures::NeBytes ne = fixtures::BuildNe(fixtures::SampleNe());
    struct Case {
        const char* Name;
        std::vector<unsigned char> Bytes;
        std::optional<FileFormat> Format;
    };
    // No format means that detection must fail. An MZ file whose new header has an unknown or cut
    // signature counts as raw code, but one whose header offset lies past the end of the file is a
    // failure, as is an empty file.
    const Case cases[] = {
        {"pe", fixtures::BuildPe(pe), FileFormat::Pe},
        {"ne", {ne.begin(), ne.end()}, FileFormat::Ne},
        {"le", fixtures::BuildLe(le), FileFormat::Le},
        {"raw code", std::vector<unsigned char>(0x300, 0x90), FileFormat::Raw},
        {"dos program", Mz(0x80, 0x40, "XY"), FileFormat::Raw},
        {"one byte of new header", Mz(0x41, 0x40, "P"), FileFormat::Raw},
        {"truncated MZ header", {'M', 'Z', 0, 0}, FileFormat::Raw},
        {"new header past the end", Mz(0x40, 0x71000, ""), std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempDir dir;
        InputData in;
        ASSERT_TRUE(OpenInputFile(in, dir.Write("file.exe", c.Bytes)));
        ASSERT_TRUE(in.FileBuffer.Reset(DetectionBufferSize));
        in.FileBufferSize = DetectionBufferSize;
        // A marker in the load's buffer. The raw code starts with 0x90 and the Mz images with 'M',
        // so reading one of them into the start of this buffer would overwrite it.
        in.FileBuffer[0] = 0xAB;
        EXPECT_EQ(FormatOf(in), c.Format);
        EXPECT_EQ(in.FileBuffer[0], 0xAB);

        // The load's own detection runs only after the marker is checked, since it may use the
        // buffer.
        ImageTables image;
        FileFormat detected = FileFormat::Raw;
        const ReadFailure failure = DetectFormat(in, image, detected);
        EXPECT_EQ(failure == ReadFailure::None, c.Format.has_value());
        // The detected format is compared only where detection is expected to succeed.
        if (c.Format) {
            EXPECT_EQ(detected, *c.Format);
        }
    }
}

} // namespace
} // namespace zorbix
