#include "listing/resource_args.h"

#include <algorithm>
#include <charconv>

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

// The name without its A or W when that is one of the functions.
std::string_view BaseName(std::string_view name) {
    // Every name of the table begins with one of these: most imports leave here.
    if (name.empty() || std::string_view("CDFGILS").find(name[0]) == std::string_view::npos) return {};
    const auto known = [](std::string_view n) {
        return std::any_of(std::begin(Functions), std::end(Functions),
                           [&](const ResourceFunction& f) { return f.Name == n; });
    };
    if (known(name)) return name;
    if (name.size() > 1 && (name.back() == 'A' || name.back() == 'W') && known(name.substr(0, name.size() - 1)))
        return name.substr(0, name.size() - 1);
    return {};
}

// Register names by number: 0 ax, 1 cx, 2 dx, 3 bx, 4 sp, 5 bp, 6 si, 7 di, 8 to 15 r8 to r15, in
// every width.
std::optional<int> RegisterNumber(std::string_view r) {
    if (r.size() < 2 || r.size() > 4) return std::nullopt;
    if (r[0] == 'r' && r[1] >= '0' && r[1] <= '9') { // r8 ... r15 and their d, w, b forms
        const std::size_t digits = r.size() > 2 && r[2] >= '0' && r[2] <= '9' ? 2 : 1;
        const int n = digits == 2 ? (r[1] - '0') * 10 + (r[2] - '0') : r[1] - '0';
        if (n < 8 || n > 15) return std::nullopt;
        const std::string_view suffix = r.substr(1 + digits);
        if (suffix.empty() || suffix == "d" || suffix == "w" || suffix == "b") return n;
        return std::nullopt;
    }
    std::string_view core = r;
    if (r.size() == 3 && (r[0] == 'e' || r[0] == 'r'))
        core = r.substr(1);
    else if (r.size() == 3 && r[2] == 'l')
        core = r.substr(0, 2); // spl, bpl, sil, dil
    else if (r.size() != 2)
        return std::nullopt;
    const auto pair = [](char a, char b) {
        return (static_cast<unsigned char>(a) << 8) | static_cast<unsigned char>(b);
    };
    switch (pair(core[0], core[1])) {
    case pair('a', 'x'):
        return 0;
    case pair('c', 'x'):
        return 1;
    case pair('d', 'x'):
        return 2;
    case pair('b', 'x'):
        return 3;
    case pair('s', 'p'):
        return 4;
    case pair('b', 'p'):
        return 5;
    case pair('s', 'i'):
        return 6;
    case pair('d', 'i'):
        return 7;
    default:
        break;
    }
    if (r.size() == 2 && (r[1] == 'l' || r[1] == 'h')) { // al ... bh
        static constexpr std::string_view Bytes = "acdb";
        const std::size_t n = Bytes.find(r[0]);
        if (n != std::string_view::npos) return static_cast<int>(n);
    }
    return std::nullopt;
}

// Whether an instruction of 32-bit code can matter to the tracker while no register holds an
// import: a push, pop, call, a store or load (mov), an end of the run, or a write to esp.
bool MattersTo32(std::string_view mnemonic, std::string_view first) {
    switch (mnemonic.empty() ? '\0' : mnemonic[0]) {
    case 'p':
    case 'c':
    case 'm':
    case 'j':
    case 'r':
    case 'i':
    case 'l':
        return true;
    default:
        return first == "esp";
    }
}

std::optional<std::uint64_t> Hex(std::string_view text) {
    if (text.empty() || text.size() > 16) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The address of a memory operand that names one: "dword ptr [004072B4]", "[0000000140007040]".
std::optional<std::uint64_t> AbsoluteAddress(std::string_view operand) {
    const std::size_t open = operand.find('[');
    if (open == std::string_view::npos || !operand.ends_with(']')) return std::nullopt;
    return Hex(operand.substr(open + 1, operand.size() - open - 2));
}

// The slot of a store to the stack's top, from 0: "dword ptr [esp]", "dword ptr [esp+08]".
std::optional<std::size_t> StackSlot(std::string_view operand) {
    constexpr std::string_view Top = "dword ptr [esp";
    if (!operand.starts_with(Top) || !operand.ends_with(']')) return std::nullopt;
    const std::string_view rest = operand.substr(Top.size(), operand.size() - Top.size() - 1);
    if (rest.empty()) return 0;
    if (rest.front() != '+') return std::nullopt;
    const std::optional<std::uint64_t> offset = Hex(rest.substr(1));
    if (!offset || *offset % 4 != 0) return std::nullopt;
    return static_cast<std::size_t>(*offset / 4);
}

bool EndsRun(std::string_view mnemonic) {
    return mnemonic.starts_with('j') || mnemonic.starts_with("ret") || mnemonic.starts_with("iret") ||
           mnemonic.starts_with("loop");
}

// Instructions whose first operand is only read.
bool ReadsOnly(std::string_view mnemonic) {
    return mnemonic == "cmp" || mnemonic == "test" || mnemonic == "push" || mnemonic == "call" || mnemonic == "bt";
}

constexpr int StackPointer = 4;
constexpr int ArgRegisterOf[16] = {-1, 0, 1, -1, -1, -1, -1, -1, 2, 3, -1, -1, -1, -1, -1, -1};
// What a call leaves undefined: eax, ecx, edx, and in x86-64 code r8 to r11 too.
constexpr bool Volatile[16] = {true, true, true, false, false, false, false, false,
                               true, true, true, true,  false, false, false, false};
constexpr std::uint32_t MaxId = 0xFFFF; // ids are 16 bits; a larger value is a name's address
constexpr std::size_t MaxPushes = 64;   // the pushes kept; no call takes more arguments

} // namespace

ResourceArgTracker::ResourceArgTracker(const ImageTables& image) : Registers64_(image.IsPe32Plus) {
    const std::uint64_t base = image.IsPe32Plus ? image.ImageBase64 : 0;
    const std::uint32_t modules = std::min<std::uint32_t>(image.ImportModuleCount, MaxImportModules);
    for (std::uint32_t m = 0; m < modules; ++m) {
        const ImportModule& module = image.ImportTable[m];
        const std::size_t count = std::min<std::size_t>(module.FunctionCount, module.Functions.size());
        for (std::size_t f = 0; f < count; ++f)
            if (!BaseName(module.Functions[f].Name).empty())
                Slots_.push_back({base + module.Functions[f].SlotAddress, module.Functions[f].Name});
    }
}

void ResourceArgTracker::Forget() {
    Stack_.clear();
    ArgRegisters_ = {};
    for (std::string& name : RegisterImport_)
        name.clear();
    HeldImports_ = 0;
}

std::optional<ResourceArgTracker::Value> ResourceArgTracker::Argument(std::uint8_t position) const {
    if (Registers64_) return position >= 1 && position <= 4 ? ArgRegisters_[position - 1] : std::nullopt;
    if (position < 1 || position > Stack_.size()) return std::nullopt;
    return Stack_[Stack_.size() - position];
}

void ResourceArgTracker::Call(std::string_view function, std::vector<ResourceArgHit>& hits) {
    const std::string_view base = BaseName(function);
    for (const ResourceFunction& f : Functions) {
        if (base.empty() || f.Name != base) continue;
        const std::optional<Value> id = Argument(f.Argument);
        if (!id || !id->Constant || *id->Constant > MaxId) continue;
        std::optional<ResourceUse> use = f.Use;
        if (f.From != UseFrom::Fixed) {
            const std::optional<Value> type = Argument(f.TypeArgument);
            use = type && type->Constant ? UseOfType(f.From, *type->Constant) : std::nullopt;
        }
        if (use) hits.push_back({id->Carrier, *use, *id->Constant});
    }
}

void ResourceArgTracker::Step(const CodeStep& step, std::vector<ResourceArgHit>& hits) {
    const std::string_view text = step.Text;
    const std::size_t space = text.find(' ');
    const std::string_view mnemonic = text.substr(0, space);
    const std::string_view operands = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    const std::size_t comma = operands.find(", ");
    const std::string_view first = operands.substr(0, comma);
    const std::string_view second = comma == std::string_view::npos ? std::string_view() : operands.substr(comma + 2);
    // Most instructions change nothing the tracker holds: they leave before the operand is read.
    if (!Registers64_ && HeldImports_ == 0 && !MattersTo32(mnemonic, first)) return;
    const std::optional<int> target = RegisterNumber(first);

    if (mnemonic == "call") {
        std::string_view function = step.CallImport;
        if (function.empty() && target) function = RegisterImport_[*target];
        Call(function, hits);
        Stack_.clear(); // the callee takes its arguments, or the caller drops them
        ArgRegisters_ = {};
        for (int r = 0; r < 16; ++r)
            if (Volatile[r]) {
                RegisterImport_[r].clear();
                HeldImports_ &= static_cast<std::uint16_t>(~(1u << r));
            }
        return;
    }
    if (EndsRun(mnemonic)) {
        Forget();
        return;
    }
    if (!Registers64_) {
        if (mnemonic == "push") {
            const std::optional<std::uint64_t> value = Hex(first);
            Value pushed{step.Address, std::nullopt};
            if (value && *value <= UINT32_MAX) pushed.Constant = static_cast<std::uint32_t>(*value);
            if (Stack_.size() == MaxPushes) Stack_.erase(Stack_.begin());
            Stack_.push_back(pushed);
            return;
        }
        if (mnemonic == "mov") {
            const std::optional<std::size_t> slot = StackSlot(first);
            if (slot && *slot < MaxPushes) {
                // A store into an argument slot the frame keeps: slot 0 is the top of the stack.
                if (Stack_.size() <= *slot) Stack_.insert(Stack_.begin(), *slot + 1 - Stack_.size(), Value{});
                Value& stored = Stack_[Stack_.size() - 1 - *slot];
                stored = Value{step.Address, std::nullopt};
                const std::optional<std::uint64_t> value = Hex(second);
                if (value && *value <= UINT32_MAX) stored.Constant = static_cast<std::uint32_t>(*value);
                return;
            }
        }
        if (mnemonic == "pop" && !Stack_.empty()) Stack_.pop_back();
        if (target == StackPointer) {
            const std::optional<std::uint64_t> bytes = Hex(second);
            if (mnemonic == "sub" && bytes && *bytes / 4 <= MaxPushes - Stack_.size())
                Stack_.resize(Stack_.size() + *bytes / 4, Value{step.Address, std::nullopt});
            else if (mnemonic == "add" && bytes)
                Stack_.resize(Stack_.size() - std::min<std::size_t>(Stack_.size(), *bytes / 4));
            else if (mnemonic != "push" && mnemonic != "pop")
                Stack_.clear();
        }
    }
    if (!target || ReadsOnly(mnemonic)) return;
    RegisterImport_[*target].clear();
    HeldImports_ &= static_cast<std::uint16_t>(~(1u << *target));
    if (mnemonic == "mov") {
        const std::optional<std::uint64_t> slot = AbsoluteAddress(second);
        const auto it =
            slot ? std::find_if(Slots_.begin(), Slots_.end(), [&](const auto& s) { return s.first == *slot; })
                 : Slots_.end();
        if (it != Slots_.end()) {
            RegisterImport_[*target] = it->second;
            HeldImports_ |= static_cast<std::uint16_t>(1u << *target);
        }
    }
    const int arg = ArgRegisterOf[*target];
    if (!Registers64_ || arg < 0) return;
    Value loaded{step.Address, std::nullopt};
    std::optional<std::uint64_t> value;
    if (mnemonic == "mov") value = Hex(second);
    if (mnemonic == "lea") value = AbsoluteAddress(second);
    if (mnemonic == "xor" && RegisterNumber(second) == target) value = 0;
    if (value && *value <= UINT32_MAX) loaded.Constant = static_cast<std::uint32_t>(*value);
    ArgRegisters_[arg] = loaded;
}

} // namespace zorbix
