#pragma once
// The header of the listing: what the readers found, line by line, closed by the code listing
// banner and the entry point line. The writers only read the tables.
#include <string>

#include "analysis/image_tables.h"
#include "listing/listing_store.h"

namespace zorbix {

// title is the input file's name without its folders.
void WritePeHeader(const ImageTables& image, const std::string& title, ListingStore& st);
void WriteNeHeader(const ImageTables& image, const std::string& title, ListingStore& st);
void WriteLeHeader(const ImageTables& image, const std::string& title, ListingStore& st);
// The code listing banner, whose line CodeListingLine records, and the entry point line.
void WriteHeaderClosingLines(const ImageTables& image, const std::string& title, ListingStore& st);

} // namespace zorbix
