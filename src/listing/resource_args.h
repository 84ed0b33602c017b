#pragma once
// The resource and control ids that code passes to the functions that take one: LoadString,
// DialogBoxParam, GetDlgItem and the rest (A and W forms). Fed the instructions of a run of
// straight-line code one by one, as they are decoded, it follows each argument back through the
// calling convention (32-bit code: the Nth push before the call is argument N, a store into the
// slots the frame keeps at the stack's top counting as well; x86-64 code: the loads of ecx, edx,
// r8d and r9d) and reports the instruction that carries a constant id.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/image_tables.h"
#include "listing/resource_refs.h"

namespace zorbix {

// One decoded instruction: its address, its text as the listing writes it ("push 00000065",
// "mov edx, 000000C8"), and the imported function its call or jump reaches, as the listing's
// "* Reference To" names it ("" for none).
struct CodeStep {
    std::uint64_t Address = 0;
    std::string_view Text;
    std::string_view CallImport;
};

// A constant id passed to a resource or control function, and the instruction that carries it.
struct ResourceArgHit {
    std::uint64_t Carrier = 0;
    ResourceUse Use = ResourceUse::String;
    std::uint32_t Id = 0;
    friend bool operator==(const ResourceArgHit&, const ResourceArgHit&) = default;
};

class ResourceArgTracker {
  public:
    // The convention of the image's code (x86-64 for PE32+) and its import slots, for the
    // registers loaded with an import's address ("mov edi, [slot]" ... "call edi").
    explicit ResourceArgTracker(const ImageTables& image);

    // Appends what the instruction's call passes; a jump or a return ends the run of
    // straight-line code, and what was known before it is forgotten.
    void Step(const CodeStep& step, std::vector<ResourceArgHit>& hits);

  private:
    struct Value {
        std::uint64_t Carrier = 0;
        std::optional<std::uint32_t> Constant;
    };
    void Call(std::string_view function, std::vector<ResourceArgHit>& hits);
    std::optional<Value> Argument(std::uint8_t position) const;
    void Forget();

    bool Registers64_ = false;
    std::vector<std::pair<std::uint64_t, std::string>> Slots_; // import slot address, function name
    std::vector<Value> Stack_;                                 // 32-bit: the pushes, the last one last
    std::array<std::optional<Value>, 4> ArgRegisters_;         // x86-64: rcx, rdx, r8, r9
    std::array<std::string, 16> RegisterImport_;               // the import each register holds
    std::uint16_t HeldImports_ = 0;                            // the registers that hold one
};

} // namespace zorbix
