#pragma once
// The resource and control ids that code passes to the functions that take one: LoadString,
// DialogBoxParam, GetDlgItem and the rest (A and W forms). Fed the instructions of a run of
// straight-line code one by one, as they are decoded, it follows each argument back through the
// calling convention (32-bit code: the Nth push before the call is argument N, a store into the
// slots the frame keeps at the stack's top counting as well; x86-64 code: the loads of ecx, edx,
// r8d and r9d) and reports the instruction that carries a constant id. It reads the
// instructions' bytes, never their texts: most instructions are told by their first byte alone.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/image_tables.h"
#include "listing/resource_refs.h"

namespace zorbix {

// One decoded instruction: its address (32-bit code: the listing address; x86-64 code: the
// RVA), its bytes, prefixes included, and for a call the import slot it reaches, through the
// slot itself or through a jump thunk (32-bit code: the slot's address; x86-64 code: its RVA).
struct CodeStep {
    std::uint64_t Address = 0;
    const std::uint8_t* Bytes = nullptr;
    std::uint32_t Length = 0;
    std::optional<std::uint64_t> CallSlot;
};

// A constant id passed to a resource or control function, and the instruction that carries it.
struct ResourceArgHit {
    std::uint64_t Carrier = 0;
    ResourceUse Use = ResourceUse::String;
    std::uint32_t Id = 0;
    friend bool operator==(const ResourceArgHit&, const ResourceArgHit&) = default;
};

// What the first byte of an instruction (after a REX byte) tells the tracker at once; every
// other case is decoded out of line (Slow).
enum class OpcodeKind : std::uint8_t {
    Ignore,  // writes no register the tracker holds, no stack slot, and the run goes on
    Slow,    // a push, pop, call, jump, prefix or constant load: decoded whole
    Reg,     // writes the register of its ModRM reg field
    RegByte, // the same, a byte register
    Rm,      // writes its r/m operand when that is a register
    RmByte,
    OpReg, // writes the register in its low three bits
    OpRegByte,
    EndRun,  // a jump or return: matters only while something is held
    Store,   // mov r/m, r or imm: a store into the stack's top slots matters in 32-bit code
    Load,    // mov r, r/m: a load from an absolute address may take an import
    Lea,     // in x86-64 code a lea of a constant loads it
    Xor,     // in x86-64 code xor of a register with itself loads 0
    TwoByte, // 0F: the second byte tells
    Edx,     // cdq: writes edx
    MovImm,  // mov r, imm: in x86-64 code an argument register's constant
    Call,    // a direct call: without an import, it only drops what the run held
};

// The kinds of the first bytes in 32-bit (false) or x86-64 (true) code.
constexpr std::array<OpcodeKind, 256> OpcodeKinds(bool is64) {
    using enum OpcodeKind;
    std::array<OpcodeKind, 256> k{};
    for (OpcodeKind& kind : k)
        kind = Slow;
    for (int op = 0; op < 0x40; ++op) {
        const int form = op & 7;
        if (form < 4) k[op] = form == 0 ? RmByte : form == 1 ? Rm : form == 2 ? RegByte : Reg;
        if (form >= 4 && form < 6) k[op] = OpReg;          // al / eax with an immediate: register 0
        if (op >= 0x38) k[op] = form < 6 ? Ignore : k[op]; // cmp
    }
    k[0x04] = k[0x0C] = k[0x14] = k[0x1C] = k[0x24] = k[0x2C] = k[0x34] = OpRegByte;
    k[0x31] = k[0x33] = Xor;
    k[0x0F] = TwoByte;
    for (int op = 0x26; op < 0x40; op += 8)
        k[op] = Slow; // segment prefixes
    for (int op = 0x27; op < 0x38; op += 8)
        k[op] = Slow; // decimal adjustments
    for (int op = 0x06; op < 0x20; op += 8)
        k[op] = k[op + 1] = Slow; // push and pop of a segment
    if (!is64)
        for (int op = 0x40; op < 0x50; ++op)
            k[op] = OpReg; // inc, dec
    for (int op = 0x50; op < 0x58; ++op)
        k[op] = is64 ? Ignore : Slow;
    for (int op = 0x58; op < 0x60; ++op)
        k[op] = is64 ? OpReg : Slow;
    k[0x68] = k[0x6A] = is64 ? Ignore : Slow;
    k[0x69] = k[0x6B] = Reg;
    for (int op = 0x70; op < 0x80; ++op)
        k[op] = EndRun;
    k[0x80] = k[0x82] = RmByte;
    k[0x81] = k[0x83] = Rm;
    k[0x84] = k[0x85] = k[0x8E] = Ignore;
    k[0x88] = k[0x89] = k[0xC6] = k[0xC7] = Store;
    k[0x8A] = RegByte;
    k[0x8B] = Load;
    k[0x8C] = Rm;
    k[0x8D] = Lea;
    k[0xA2] = k[0xA3] = k[0xA8] = k[0xA9] = Ignore;
    for (int op = 0xB0; op < 0xB8; ++op)
        k[op] = OpRegByte;
    for (int op = 0xB8; op < 0xC0; ++op)
        k[op] = is64 ? MovImm : OpReg;
    k[0xC0] = k[0xD0] = k[0xD2] = RmByte; // shifts
    k[0xC1] = k[0xD1] = k[0xD3] = Rm;
    k[0x99] = Edx;
    k[0xE8] = Call;
    if (is64) k[0x63] = Reg; // movsxd
    for (int op = 0xD8; op < 0xDF; ++op)
        k[op] = Ignore; // the FPU's, but fnstsw ax (DF E0)
    k[0xC2] = k[0xC3] = k[0xCA] = k[0xCB] = k[0xCF] = k[0xE9] = k[0xEB] = EndRun;
    for (int op = 0xE0; op < 0xE4; ++op)
        k[op] = EndRun;
    k[0xCC] = k[0xCD] = k[0xF4] = k[0xF5] = Ignore;
    for (int op = 0xF8; op < 0xFE; ++op)
        k[op] = Ignore;
    return k;
}

class ResourceArgTracker {
  public:
    // The convention of the image's code (x86-64 for PE32+) and the import slots of the resource
    // and control functions, for the calls through them and the registers loaded from them
    // ("mov edi, [slot]" ... "call edi").
    explicit ResourceArgTracker(const ImageTables& image);

    // Appends what the instruction's call passes; a jump or a return ends the run of
    // straight-line code, and what was known before it is forgotten.
    void Step(const CodeStep& step, std::vector<ResourceArgHit>& hits) {
        if (Handled(step)) return;
        Decode(step, hits);
    }

    // Whether any import slot is one of the functions': without one no call can pass an id.
    bool Any() const { return !Slots_.empty(); }

  private:
    static constexpr std::array<OpcodeKind, 256> Kinds32 = OpcodeKinds(false);
    static constexpr std::array<OpcodeKind, 256> Kinds64 = OpcodeKinds(true);

    // Whether the instruction, told by its first bytes, changes nothing the tracker holds, or is
    // a push or pop of a register, taken here.
    static std::uint32_t Dword(const std::uint8_t* p) {
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    }
    bool Handled(const CodeStep& step) {
        const std::uint8_t* p = step.Bytes;
        const std::uint32_t n = step.Length;
        std::uint32_t i = 0;
        std::uint8_t rex = 0;
        if (Registers64_ && n > 1 && (p[0] & 0xF0) == 0x40) rex = p[i++];
        if (i >= n) return false;
        const std::uint8_t op = p[i];
        const OpcodeKind kind = (Registers64_ ? Kinds64 : Kinds32)[op];
        const auto held = [&](int r) { return ((Tracked_ >> r) & 1) != 0; };
        switch (kind) {
        case OpcodeKind::Ignore:
            return true;
        case OpcodeKind::OpReg:
            return !held((op & 7) | ((rex & 1) << 3));
        case OpcodeKind::OpRegByte:
            return !held((op & 7) | ((rex & 1) << 3)) && !(rex == 0 && held(op & 3));
        case OpcodeKind::Edx:
            return !held(2);
        case OpcodeKind::EndRun:
            return Pushes_ == 0 && (Tracked_ & ~(1u << 4)) == 0;
        case OpcodeKind::MovImm: {
            const int r = (op & 7) | ((rex & 1) << 3);
            return r != 1 && r != 2 && r != 8 && r != 9 && !held(r);
        }
        case OpcodeKind::Call:
            if (step.CallSlot) return false;
            Pushes_ = 0;
            ArgRegisters_ = {};
            Tracked_ &= ~VolatileRegisters;
            for (int r = 0; r < 12; ++r)
                if ((VolatileRegisters >> r) & 1) RegisterImport_[r] = 0;
            return true;
        default:
            break;
        }
        if (!Registers64_ && (op & 0xF0) == 0x50 && n == 1) {
            if (op < 0x58) {
                Push(Value{step.Address, 0, false});
                return true;
            }
            Pop(1);
            return op != 0x5C && !held(op & 7);
        }
        if (i + 1 >= n) return false; // no ModRM byte: decoded
        const std::uint8_t m = p[i + 1];
        const std::uint8_t sib = i + 2 < n ? p[i + 2] : 0;
        const int reg = ((m >> 3) & 7) | ((rex & 4) << 1), rm = (m & 7) | ((rex & 1) << 3);
        const bool direct = (m >> 6) == 3;
        // A byte register without REX: 4 to 7 are ah, ch, dh and bh.
        const auto heldByte = [&](int r) { return held(r) || (rex == 0 && held(r & 3)); };
        switch (kind) {
        case OpcodeKind::Reg:
            return !held(reg);
        case OpcodeKind::RegByte:
            return !heldByte(reg);
        case OpcodeKind::Rm:
            if (!Registers64_ && (op == 0x83 || op == 0x81) && direct && rm == 4 && (m & 0x38) != 0x38) {
                const std::uint32_t length = op == 0x83 ? 3 : 6;
                if (n != length) return false;
                StackPointerWritten((m >> 3) & 7, op == 0x83
                                                      ? static_cast<std::uint32_t>(static_cast<std::int8_t>(p[2]))
                                                      : Dword(p + 2));
                return true;
            }
            return !direct || !held(rm);
        case OpcodeKind::RmByte:
            return !direct || !heldByte(rm);
        case OpcodeKind::Store:
            if (!direct) {
                if (Registers64_ || (m & 7) != 4 || (sib & 0x3F) != 0x24) return true; // not [esp+...]
                // mov [esp], [esp+d8] or [esp+d32] (of a register, or C7 /0 of an immediate)
                if (op == 0x88 || op == 0xC6 || (op == 0xC7 && (m & 0x38) != 0)) return true;
                const std::uint8_t mod = m >> 6;
                const std::uint32_t at = mod == 0 ? 3 : mod == 1 ? 4 : 7; // past the displacement
                if (n != at + (op == 0xC7 ? 4 : 0)) return false;
                const std::int64_t disp = mod == 0   ? 0
                                          : mod == 1 ? std::int64_t{static_cast<std::int8_t>(p[3])}
                                                     : std::int64_t{static_cast<std::int32_t>(Dword(p + 3))};
                if (disp < 0 || disp % 4 != 0 || disp / 4 >= static_cast<std::int64_t>(MaxPushes)) return true;
                Store(static_cast<std::size_t>(disp / 4),
                      op == 0xC7 ? Value{step.Address, Dword(p + n - 4), true} : Value{step.Address, 0, false});
                return true;
            }
            return !(Registers64_ && op == 0xC7) && !heldByte(rm);
        case OpcodeKind::Load:
            return (m & 0xC7) != 0x05 && !held(reg);
        case OpcodeKind::Lea:
            if (Registers64_ && (m & 0xC7) == 0x04 && (sib & 0x3F) == 0x25) return false;
            return !held(reg);
        case OpcodeKind::Xor:
            if (Registers64_ && direct && reg == rm) return false;
            return op == 0x31 ? !held(rm) || !direct : !held(reg);
        case OpcodeKind::TwoByte: {
            const std::uint8_t op2 = m;
            if (op2 >= 0x80 && op2 <= 0x8F) return Pushes_ == 0 && (Tracked_ & ~(1u << 4)) == 0;
            if (op2 == 0x1F) return true;
            const bool regForm =
                op2 == 0xB6 || op2 == 0xB7 || op2 == 0xBE || op2 == 0xBF || op2 == 0xAF || (op2 >= 0x40 && op2 <= 0x4F);
            return regForm && i + 2 < n && !held(((sib >> 3) & 7) | ((rex & 4) << 1));
        }
        default:
            return false;
        }
        return false;
    }
    void Decode(const CodeStep& step, std::vector<ResourceArgHit>& hits);

    struct Value {
        std::uint64_t Carrier = 0;
        std::uint32_t Constant = 0;
        bool Known = false;
    };
    struct Slot {
        std::uint64_t Address;
        std::uint8_t Function; // the first row of the function table
    };
    static constexpr std::size_t MaxPushes = 64;
    // What a call leaves undefined: eax, ecx, edx, and in x86-64 code r8 to r11 too.
    static constexpr std::uint32_t VolatileRegisters = 0x0F07; // the pushes kept; no call takes more arguments

    void Call(std::uint8_t function, std::vector<ResourceArgHit>& hits);
    void CallThrough(const CodeStep& step, int reg, std::vector<ResourceArgHit>& hits);
    std::optional<std::uint8_t> FunctionAt(std::uint64_t slot) const;
    const Value* Argument(std::uint8_t position) const;
    void Write(int reg, const Value& value, bool wide);
    [[gnu::always_inline]] void Push(const Value& value) {
        if (Pushes_ == MaxPushes) {
            std::move(Stack_.begin() + 1, Stack_.end(), Stack_.begin());
            --Pushes_;
        }
        Stack_[Pushes_++] = value;
    }
    [[gnu::always_inline]] void Pop(std::size_t count) { Pushes_ -= std::min(Pushes_, count); }
    // 32-bit code: add or sub esp, bytes (group 0 or 5 of 81 and 83) moves the pushes' count;
    // another write to esp loses them.
    void StackPointerWritten(std::uint8_t group, std::uint32_t bytes) {
        if (group == 5 && bytes / 4 <= MaxPushes - Pushes_) {
            for (std::uint32_t k = 0; k < bytes / 4; ++k)
                Stack_[Pushes_++] = Value{};
        } else if (group == 0) {
            Pop(bytes / 4);
        } else {
            Pushes_ = 0;
        }
    }
    // 32-bit code: a store into the slot of the stack's top, from 0.
    void Store(std::size_t slot, const Value& v) {
        if (Pushes_ <= slot) {
            const std::size_t grow = slot + 1 - Pushes_;
            std::move_backward(Stack_.begin(), Stack_.begin() + Pushes_, Stack_.begin() + Pushes_ + grow);
            std::fill(Stack_.begin(), Stack_.begin() + grow, Value{});
            Pushes_ += grow;
        }
        Stack_[Pushes_ - 1 - slot] = v;
    }
    void Forget();

    bool Registers64_ = false;
    std::vector<Slot> Slots_;              // by address
    std::array<Value, MaxPushes> Stack_{}; // 32-bit: the pushes, the last one last
    std::size_t Pushes_ = 0;
    std::array<Value, 4> ArgRegisters_{};           // x86-64: rcx, rdx, r8, r9
    std::array<std::uint8_t, 16> RegisterImport_{}; // the function + 1 each register holds
    std::uint32_t Tracked_ = 0;                     // registers whose write matters: imports held, constants, esp
};

} // namespace zorbix
