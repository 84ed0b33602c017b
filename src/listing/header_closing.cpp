#include "listing/listing_header.h"

#include "listing/code_address.h"

namespace zorbix {

void WriteHeaderClosingLines(const ImageTables& image, const std::string& title, ListingStore& st) {
    WriteBlankLine(st);
    WriteBlankLine(st);
    if (!st.LoadedFromProject) st.CodeListingLine = st.LineCount;
    WriteLine(st, "+++++++++++++++++++ ASSEMBLY CODE LISTING ++++++++++++++++++");
    if (!image.IsNE) {
        WriteLineF(st, "//********************** Start of Code in Object %s **************",
                   image.CodeObjectName.c_str());
        if (image.EntryPointRva == 0)
            WriteLine(st, "Program Entry Point Not Available");
        else
            WriteLineF(st, "Program Entry Point = %s (%s File Offset:%08X)",
                       AddressText(FlatAddress(st.Kind, image.ImageBase64 + image.EntryPointAddress)).c_str(),
                       title.c_str(), image.EntryPointFileOffset);
    } else if (image.EntrySegment[0] == 0) {
        WriteLine(st, "Program Entry Point Not Available");
    } else {
        WriteLineF(st, "Program Entry Point = %04lu:%04X", static_cast<unsigned long>(image.EntrySegment[0]),
                   image.EntryOffset[0]);
    }
    WriteBlankLine(st);
    WriteBlankLine(st);
}

} // namespace zorbix
