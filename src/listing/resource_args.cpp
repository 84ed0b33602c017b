#include "listing/resource_args.h"

#include <algorithm>
#include <iterator>

namespace zorbix {

namespace {

// How a row's use is told: fixed, or by the constant of another argument.
enum class UseFrom : std::uint8_t { Fixed, ImageType, ResourceType };

struct ResourceFunction {
    std::string_view Name; // without its A or W
    std::uint8_t Argument; // of the id, from 1
    ResourceUse Use;
    UseFrom From = UseFrom::Fixed;
    std::uint8_t TypeArgument = 0;
};

// The functions that take a resource or control id by number. CheckRadioButton takes three.
constexpr ResourceFunction Functions[] = {
    {"LoadString", 2, ResourceUse::String},
    {"DialogBoxParam", 2, ResourceUse::Dialog},
    {"CreateDialogParam", 2, ResourceUse::Dialog},
    {"LoadMenu", 2, ResourceUse::Menu},
    {"LoadAccelerators", 2, ResourceUse::Accelerators},
    {"LoadIcon", 2, ResourceUse::Icon},
    {"LoadCursor", 2, ResourceUse::Cursor},
    {"LoadBitmap", 2, ResourceUse::Bitmap},
    {"LoadImage", 2, ResourceUse::Bitmap, UseFrom::ImageType, 3},
    {"FindResource", 2, ResourceUse::Dialog, UseFrom::ResourceType, 3},
    {"FindResourceEx", 3, ResourceUse::Dialog, UseFrom::ResourceType, 2},
    {"GetDlgItem", 2, ResourceUse::Control},
    {"GetDlgItemText", 2, ResourceUse::Control},
    {"SetDlgItemText", 2, ResourceUse::Control},
    {"GetDlgItemInt", 2, ResourceUse::Control},
    {"SetDlgItemInt", 2, ResourceUse::Control},
    {"CheckDlgButton", 2, ResourceUse::Control},
    {"IsDlgButtonChecked", 2, ResourceUse::Control},
    {"CheckRadioButton", 2, ResourceUse::Control},
    {"CheckRadioButton", 3, ResourceUse::Control},
    {"CheckRadioButton", 4, ResourceUse::Control},
    {"SendDlgItemMessage", 2, ResourceUse::Control},
};

// The use of a LoadImage type (IMAGE_BITMAP, IMAGE_ICON, IMAGE_CURSOR) or of a resource type
// (RT_CURSOR ... RT_ACCELERATOR and the groups); none for another.
std::optional<ResourceUse> UseOfType(UseFrom from, std::uint32_t type) {
    if (from == UseFrom::ImageType) {
        constexpr ResourceUse image[] = {ResourceUse::Bitmap, ResourceUse::Icon, ResourceUse::Cursor};
        if (type < 3) return image[type];
        return std::nullopt;
    }
    switch (type) {
    case 1:
    case 12:
        return ResourceUse::Cursor;
    case 2:
        return ResourceUse::Bitmap;
    case 3:
    case 14:
        return ResourceUse::Icon;
    case 4:
        return ResourceUse::Menu;
    case 5:
        return ResourceUse::Dialog;
    case 9:
        return ResourceUse::Accelerators;
    default:
        return std::nullopt;
    }
}

// The row of the table where the function's rows begin, without its A or W; none for another.
std::optional<std::uint8_t> FunctionRow(std::string_view name) {
    const auto row = [](std::string_view n) -> std::optional<std::uint8_t> {
        for (std::size_t r = 0; r < std::size(Functions); ++r)
            if (Functions[r].Name == n) return static_cast<std::uint8_t>(r);
        return std::nullopt;
    };
    if (const std::optional<std::uint8_t> r = row(name)) return r;
    if (name.size() > 1 && (name.back() == 'A' || name.back() == 'W')) return row(name.substr(0, name.size() - 1));
    return std::nullopt;
}

// The bytes in front of the opcode the tracker steps over: segments, sizes, lock and repeats.
constexpr std::array<bool, 256> Prefixes = [] {
    std::array<bool, 256> p{};
    for (const std::uint8_t b : {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3})
        p[b] = true;
    return p;
}();

constexpr int StackPointer = 4;
constexpr int ArgRegisterOf[16] = {-1, 0, 1, -1, -1, -1, -1, -1, 2, 3, -1, -1, -1, -1, -1, -1};
constexpr std::uint32_t MaxId = 0xFFFF; // ids are 16 bits; a larger value is a name's address

} // namespace

ResourceArgTracker::ResourceArgTracker(const ImageTables& image) : Registers64_(image.IsPe32Plus) {
    const std::uint32_t modules = std::min<std::uint32_t>(image.ImportModuleCount, MaxImportModules);
    for (std::uint32_t m = 0; m < modules; ++m) {
        const ImportModule& module = image.ImportTable[m];
        const std::size_t count = std::min<std::size_t>(module.FunctionCount, module.Functions.size());
        for (std::size_t f = 0; f < count; ++f)
            if (const std::optional<std::uint8_t> row = FunctionRow(module.Functions[f].Name))
                Slots_.push_back({module.Functions[f].SlotAddress, *row});
    }
    std::stable_sort(Slots_.begin(), Slots_.end(), [](const Slot& a, const Slot& b) { return a.Address < b.Address; });
    Forget();
}

std::optional<std::uint8_t> ResourceArgTracker::FunctionAt(std::uint64_t slot) const {
    const auto it = std::lower_bound(Slots_.begin(), Slots_.end(), slot,
                                     [](const Slot& s, std::uint64_t address) { return s.Address < address; });
    if (it == Slots_.end() || it->Address != slot) return std::nullopt;
    return it->Function;
}

void ResourceArgTracker::Forget() {
    Pushes_ = 0;
    ArgRegisters_ = {};
    RegisterImport_ = {};
    Tracked_ = Registers64_ ? 0 : 1u << StackPointer;
}

const ResourceArgTracker::Value* ResourceArgTracker::Argument(std::uint8_t position) const {
    if (Registers64_) return position >= 1 && position <= 4 ? &ArgRegisters_[position - 1] : nullptr;
    if (position < 1 || position > Pushes_) return nullptr;
    return &Stack_[Pushes_ - position];
}

void ResourceArgTracker::Call(std::uint8_t function, std::vector<ResourceArgHit>& hits) {
    for (std::size_t r = function; r < std::size(Functions) && Functions[r].Name == Functions[function].Name; ++r) {
        const ResourceFunction& f = Functions[r];
        const Value* id = Argument(f.Argument);
        if (!id || !id->Known || id->Constant > MaxId) continue;
        std::optional<ResourceUse> use = f.Use;
        if (f.From != UseFrom::Fixed) {
            const Value* type = Argument(f.TypeArgument);
            use = type && type->Known ? UseOfType(f.From, type->Constant) : std::nullopt;
        }
        if (use) hits.push_back({id->Carrier, *use, id->Constant});
    }
}

// A call: through the slot the walk found, or through a register holding an import (reg, -1 for
// none). The callee takes its arguments, or the caller drops them, and the volatile registers
// are undefined after it.
void ResourceArgTracker::CallThrough(const CodeStep& step, int reg, std::vector<ResourceArgHit>& hits) {
    std::optional<std::uint8_t> function;
    if (step.CallSlot)
        function = FunctionAt(*step.CallSlot);
    else if (reg >= 0 && RegisterImport_[reg] != 0)
        function = static_cast<std::uint8_t>(RegisterImport_[reg] - 1);
    if (function) Call(*function, hits);
    Pushes_ = 0;
    ArgRegisters_ = {};
    for (int r = 0; r < 16; ++r)
        if ((VolatileRegisters >> r) & 1) RegisterImport_[r] = 0;
    Tracked_ &= ~VolatileRegisters;
}

// A register written: its import is gone, and an argument register holds value (wide: all of
// its 32 or 64 bits; a narrower write leaves no constant). In 32-bit code a write to esp that
// is no push, pop, add or sub of a constant loses the pushes.
void ResourceArgTracker::Write(int reg, const Value& value, bool wide) {
    if (!Registers64_) {
        if (reg == StackPointer) {
            Pushes_ = 0;
            return;
        }
    } else if (const int arg = ArgRegisterOf[reg]; arg >= 0) {
        ArgRegisters_[arg] = value;
        ArgRegisters_[arg].Known = value.Known && wide;
        RegisterImport_[reg] = 0;
        Tracked_ = ArgRegisters_[arg].Known ? Tracked_ | (1u << reg) : Tracked_ & ~(1u << reg);
        return;
    }
    RegisterImport_[reg] = 0;
    Tracked_ &= ~(1u << reg);
}

void ResourceArgTracker::Decode(const CodeStep& step, std::vector<ResourceArgHit>& hits) {
    const std::uint8_t* p = step.Bytes;
    const std::uint32_t n = step.Length;
    std::uint32_t i = 0;
    bool op16 = false, repeat = false;
    while (i < n && Prefixes[p[i]]) {
        op16 |= p[i] == 0x66;
        repeat |= p[i] == 0xF2 || p[i] == 0xF3;
        ++i;
    }
    std::uint8_t rex = 0;
    if (Registers64_ && i + 1 < n && (p[i] & 0xF0) == 0x40) rex = p[i++];
    if (i >= n) return;
    const std::uint8_t op = p[i];
    const std::uint8_t* q = p + i + 1; // the bytes after the opcode
    const std::uint32_t left = n - i - 1;
    const bool w64 = (rex & 8) != 0;
    const Value unknown{step.Address, 0, false};

    // A register a byte operation writes: without REX, 4 to 7 are ah, ch, dh and bh.
    const auto byteReg = [&](int r) { return rex == 0 && r >= 4 && r < 8 ? r - 4 : r; };
    const auto clobber = [&](int r) {
        if ((Tracked_ >> r) & 1) Write(r, unknown, false);
    };
    const bool hasModrm = left >= 1;
    const std::uint8_t m = hasModrm ? q[0] : 0;
    const bool direct = (m >> 6) == 3; // the r/m operand is a register
    const int regField = ((m >> 3) & 7) | ((rex & 4) << 1);
    const int rmField = (m & 7) | ((rex & 1) << 3);
    const auto writesRm = [&](bool byteWide) {
        if (hasModrm && direct) clobber(byteWide ? byteReg(rmField) : rmField);
    };
    const auto writesReg = [&](bool byteWide) {
        if (hasModrm) clobber(byteWide ? byteReg(regField) : regField);
    };
    // The constant of an immediate that ends the instruction, as the register or slot holds it.
    const auto immediate = [&](std::uint32_t bytes) {
        if (left < bytes) return unknown;
        const std::uint8_t* at = p + n - bytes;
        Value v{step.Address, 0, true};
        if (bytes == 1)
            v.Constant = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(at[0])));
        else if (bytes == 2)
            v.Constant = std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8;
        else
            v.Constant = Dword(at);
        return v;
    };
    // 32-bit code: the slot of a dword store to [esp], [esp+d8] or [esp+d32], from the top.
    const auto stackSlot = [&]() -> std::optional<std::size_t> {
        if (Registers64_ || op16 || !hasModrm || direct || (m & 7) != 4 || left < 2) return std::nullopt;
        const std::uint8_t sib = q[1];
        if ((sib & 7) != StackPointer || ((sib >> 3) & 7) != 4) return std::nullopt;
        std::int64_t disp = 0;
        if ((m >> 6) == 1 && left >= 3)
            disp = static_cast<std::int8_t>(q[2]);
        else if ((m >> 6) == 2 && left >= 6)
            disp = static_cast<std::int32_t>(Dword(q + 2));
        else if ((m >> 6) != 0)
            return std::nullopt;
        if (disp < 0 || disp % 4 != 0 || disp / 4 >= static_cast<std::int64_t>(MaxPushes)) return std::nullopt;
        return static_cast<std::size_t>(disp / 4);
    };
    // A load of a register from memory: an import slot's address makes it hold that import.
    const auto loadFrom = [&](int r, std::optional<std::uint64_t> slot) {
        Write(r, unknown, false);
        if (!slot) return;
        if (const std::optional<std::uint8_t> f = FunctionAt(*slot)) {
            RegisterImport_[r] = static_cast<std::uint8_t>(*f + 1);
            Tracked_ |= 1u << r;
        }
    };

    switch (op) {
    case 0x0F: {
        if (left < 1) return;
        const std::uint8_t op2 = q[0];
        const bool m2 = left >= 2;
        const std::uint8_t mm = m2 ? q[1] : 0;
        const int reg2 = ((mm >> 3) & 7) | ((rex & 4) << 1), rm2 = (mm & 7) | ((rex & 1) << 3);
        const bool direct2 = (mm >> 6) == 3;
        if (op2 >= 0x80 && op2 <= 0x8F) return Forget();
        if (op2 == 0xA0 || op2 == 0xA8) {
            if (!Registers64_) Push(unknown);
            return;
        }
        if (op2 == 0xA1 || op2 == 0xA9) {
            if (!Registers64_) Pop(1);
            return;
        }
        if (op2 >= 0xC8 && op2 <= 0xCF) return clobber((op2 & 7) | ((rex & 1) << 3));
        switch (op2) {
        case 0xA2: // cpuid
            for (const int r : {0, 1, 2, 3})
                clobber(r);
            return;
        case 0x31:
        case 0x32:
        case 0x33:
            clobber(0);
            clobber(2);
            return;
        case 0x05:
        case 0x34:
        case 0x35:
            clobber(1);
            clobber(2);
            clobber(11);
            return;
        case 0x0B:
        case 0x0D:
        case 0x18:
        case 0x19:
        case 0x1A:
        case 0x1B:
        case 0x1C:
        case 0x1D:
        case 0x1E:
        case 0x1F:
        case 0xA3: // bt
            return;
        default:
            break;
        }
        // Every other two- and three-byte instruction: its ModRM registers may be written.
        const bool three = op2 == 0x38 || op2 == 0x3A;
        const std::uint8_t m3 = three && left >= 3 ? q[2] : mm;
        if (!m2 || (three && left < 3)) return;
        const int reg3 = three ? ((m3 >> 3) & 7) | ((rex & 4) << 1) : reg2;
        const int rm3 = three ? (m3 & 7) | ((rex & 1) << 3) : rm2;
        clobber(reg3);
        if (three ? (m3 >> 6) == 3 : direct2) clobber(rm3);
        if (op2 == 0xB0 || op2 == 0xB1) clobber(0); // cmpxchg
        return;
    }
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
        return;
    case 0x06:
    case 0x0E:
    case 0x16:
    case 0x1E:
        if (!Registers64_) Push(unknown);
        return;
    case 0x07:
    case 0x17:
    case 0x1F:
        if (!Registers64_) Pop(1);
        return;
    case 0x27:
    case 0x2F:
    case 0x37:
    case 0x3F:
        return clobber(0);
    case 0x62:
    case 0xC4:
    case 0xC5:
        if (Registers64_) return Forget(); // EVEX and VEX: their registers are not read here
        if (op != 0x62) writesReg(false);  // les, lds
        return;
    case 0x60:
        if (Registers64_) return;
        for (int k = 0; k < 8; ++k)
            Push(unknown);
        return;
    case 0x61:
        if (Registers64_) return;
        Pop(8);
        for (int r = 0; r < 8; ++r)
            if (r != StackPointer) clobber(r);
        return;
    case 0x63:
        return Registers64_ ? writesReg(false) : writesRm(false);
    case 0x68:
        if (!Registers64_) Push(immediate(op16 ? 2 : 4));
        return;
    case 0x6A:
        if (!Registers64_) Push(immediate(1));
        return;
    case 0x69:
    case 0x6B:
        return writesReg(false);
    case 0x6C:
    case 0x6D:
    case 0x6E:
    case 0x6F:
        clobber(op < 0x6E ? 7 : 6);
        if (repeat) clobber(1);
        return;
    case 0x80:
    case 0x81:
    case 0x82:
    case 0x83: {
        const std::uint8_t group = (m >> 3) & 7;
        if (group == 7 || !hasModrm || !direct) return; // cmp, or memory
        if (!Registers64_ && rmField == StackPointer && !op16) {
            const Value bytes = immediate(op == 0x81 ? 4 : 1);
            return bytes.Known ? StackPointerWritten(group, bytes.Constant) : StackPointerWritten(7, 0);
        }
        return writesRm(op == 0x80 || op == 0x82);
    }
    case 0x84:
    case 0x85:
    case 0x8E:
    case 0x9B:
        if (op == 0x9B && left > 0) clobber(0); // fstsw ax with its wait
        return;
    case 0x86:
    case 0x87:
        writesReg(op == 0x86);
        return writesRm(op == 0x86);
    case 0x88:
    case 0x8A:
        return op == 0x88 ? writesRm(true) : writesReg(true);
    case 0x89:
        if (hasModrm && !direct) {
            if (const std::optional<std::size_t> slot = stackSlot()) Store(*slot, unknown);
            return;
        }
        return writesRm(false);
    case 0x8B: {
        if (!hasModrm) return;
        std::optional<std::uint64_t> slot;
        if ((m & 0xC7) == 0x05 && left >= 5) // [disp32]; in x86-64 code [rip+disp32]
            slot =
                Registers64_ ? step.Address + n + static_cast<std::int32_t>(Dword(q + 1)) : std::uint64_t{Dword(q + 1)};
        if (!slot && !((Tracked_ >> regField) & 1)) return;
        return loadFrom(regField, slot);
    }
    case 0x8C:
        return writesRm(false);
    case 0x8D: {
        if (!hasModrm) return;
        // x86-64 code: lea of a constant, [disp32] without base or index.
        if (Registers64_ && (m & 0xC7) == 0x04 && left >= 6 && (q[1] & 0x3F) == 0x25 && !op16) {
            const std::int32_t disp = static_cast<std::int32_t>(Dword(q + 2));
            if (disp >= 0 || !w64)
                return Write(regField, Value{step.Address, static_cast<std::uint32_t>(disp), true}, true);
        }
        if (Registers64_ && ArgRegisterOf[regField] >= 0) return Write(regField, unknown, false);
        return writesReg(false);
    }
    case 0x8F:
        if (!Registers64_) Pop(1);
        return writesRm(false);
    case 0x90:
        if (rex & 1) {
            clobber(0);
            clobber(8);
        }
        return;
    case 0x98:
        return clobber(0);
    case 0x99:
        return clobber(2);
    case 0x9A:
        if (!Registers64_) CallThrough(CodeStep{}, -1, hits);
        return;
    case 0x9C:
        if (!Registers64_) Push(unknown);
        return;
    case 0x9D:
        if (!Registers64_) Pop(1);
        return;
    case 0x9E:
        return;
    case 0x9F:
        return clobber(0);
    case 0xA0:
        return clobber(0);
    case 0xA1:
        if (!Registers64_ && left >= 4) return loadFrom(0, std::uint64_t{Dword(q)});
        return clobber(0);
    case 0xA4:
    case 0xA5:
    case 0xA6:
    case 0xA7:
        clobber(6);
        clobber(7);
        if (repeat) clobber(1);
        return;
    case 0xAA:
    case 0xAB:
    case 0xAE:
    case 0xAF:
        clobber(7);
        if (repeat) clobber(1);
        return;
    case 0xAC:
    case 0xAD:
        clobber(0);
        clobber(6);
        if (repeat) clobber(1);
        return;
    case 0xC0:
    case 0xC1:
    case 0xD0:
    case 0xD1:
    case 0xD2:
    case 0xD3:
        if (!Registers64_ && hasModrm && direct && rmField == StackPointer) return StackPointerWritten(7, 0);
        return writesRm(op == 0xC0 || op == 0xD0 || op == 0xD2);
    case 0xC2:
    case 0xC3:
    case 0xCA:
    case 0xCB:
    case 0xCF:
    case 0xE0:
    case 0xE1:
    case 0xE2:
    case 0xE3:
    case 0xE9:
    case 0xEA:
    case 0xEB:
        return Forget();
    case 0xC6:
        return writesRm(true);
    case 0xC7: {
        if (!hasModrm || ((m >> 3) & 7) != 0) return;
        const Value v = op16 ? unknown : immediate(4);
        if (!direct) {
            if (const std::optional<std::size_t> slot = stackSlot()) Store(*slot, v);
            return;
        }
        // REX.W sign-extends the immediate: a negative one is no id.
        const bool known = v.Known && !(w64 && (v.Constant & 0x80000000u) != 0);
        return Write(rmField, Value{step.Address, v.Constant, known}, !op16);
    }
    case 0xC8:
    case 0xC9:
        clobber(5);
        if (!Registers64_) Pushes_ = 0;
        return;
    case 0xD4:
    case 0xD5:
    case 0xD6:
    case 0xD7:
    case 0xE4:
    case 0xE5:
    case 0xEC:
    case 0xED:
        return clobber(0);
    case 0xDF:
        if (m == 0xE0) clobber(0); // fnstsw ax
        return;
    case 0xE8:
        return CallThrough(step, -1, hits);
    case 0xF6:
    case 0xF7: {
        const std::uint8_t group = (m >> 3) & 7;
        if (group >= 4) {
            clobber(0);
            if (op == 0xF7) clobber(2);
        } else if (group >= 2) {
            writesRm(op == 0xF6);
        }
        return;
    }
    case 0xFE:
        if (((m >> 3) & 7) < 2) writesRm(true);
        return;
    case 0xFF: {
        if (!hasModrm) return;
        switch ((m >> 3) & 7) {
        case 0:
        case 1:
            return writesRm(false);
        case 2:
            return CallThrough(step, direct ? rmField : -1, hits);
        case 3:
            return CallThrough(CodeStep{}, -1, hits);
        case 4:
        case 5:
            return Forget();
        case 6:
            if (!Registers64_) Push(unknown);
            return;
        default:
            return;
        }
    }
    default:
        break;
    }
    if (op < 0x40) { // the arithmetic rows: add, or, adc, sbb, and, sub, xor, cmp
        const std::uint8_t row = op >> 3, form = op & 7;
        if (row == 7) return;
        if (form == 4 || form == 5) return clobber(0);
        if (row == 6 && (form == 1 || form == 3) && hasModrm && direct && regField == rmField && !op16)
            return Write(regField, Value{step.Address, 0, true}, true); // xor to zero
        return form < 2 ? writesRm(form == 0) : writesReg(form == 2);
    }
    if (op < 0x50) return clobber(op & 7); // inc and dec (32-bit code; REX was taken above)
    if (op < 0x58) {
        if (!Registers64_) Push(unknown);
        return;
    }
    if (op < 0x60) {
        if (!Registers64_) Pop(1);
        const int r = (op & 7) | ((rex & 1) << 3);
        if (!Registers64_ && r == StackPointer) return;
        return clobber(r);
    }
    if (op >= 0x91 && op <= 0x97) {
        clobber(0);
        return clobber((op & 7) | ((rex & 1) << 3));
    }
    if (op >= 0xB0 && op <= 0xB7) return clobber(byteReg((op & 7) | ((rex & 1) << 3)));
    if (op >= 0xB8 && op <= 0xBF) {
        const int r = (op & 7) | ((rex & 1) << 3);
        if (op16) return Write(r, unknown, false);
        if (w64) { // a 64-bit immediate: a constant when its upper half is zero
            if (left < 8) return Write(r, unknown, false);
            const bool small = Dword(q + 4) == 0;
            return Write(r, Value{step.Address, Dword(q), small}, true);
        }
        if (!Registers64_ && r != StackPointer && !((Tracked_ >> r) & 1)) return;
        return Write(r, immediate(4), true);
    }
    if (op >= 0x70 && op <= 0x7F) return Forget();
}

} // namespace zorbix
