#pragma once
// The raw-binary question, settled before a load: where the code of a file of no known format
// starts and whether it is 16-bit code. The Open command asks it in its dialog; the batch tool and
// printing without a window take it from their arguments. Both check the offset alike.
#include <optional>
#include <string>

#include "analysis/input_file.h"
#include "app/load_request.h"
#include "base/host.h"

namespace zorbix {

// A raw start given on a command line: the offset as the dialog would take it, and the width
// when one is named, else the dialog's first choice (16-bit for a COM file's name).
struct RawStartArguments {
    std::string OffsetText = "00000000";
    std::optional<bool> SixteenBit;
};

// The raw start of the opened input's load into raw: nothing for a file of a known format; for
// a raw binary the arguments when given, else the raw-binary dialog's answer, asked again after
// each offset that is no hex number below the file size (its "Error" message says which).
// sixteenBitChoice is the dialog's 16-bit box as the last load left it (a COM file's name ticks
// it), and the answer becomes the next load's. False when the dialog is cancelled or the
// arguments' offset does not check.
bool SettleRawStart(Host& host, const InputData& in, const std::optional<RawStartArguments>& given,
                    bool& sixteenBitChoice, std::optional<RawStart>& raw);

} // namespace zorbix
