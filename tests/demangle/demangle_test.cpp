#include "demangle/demangle.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zorbix {
namespace {

struct DemangleCase {
    std::string input;
    std::string output;
};

std::string Repeat(std::string_view text, int count) {
    std::string out;
    for (int n = 0; n < count; ++n)
        out += text;
    return out;
}

// Names as they appear in the import tables of real programs.
const std::vector<DemangleCase> kRealNames = {
    {"@TWindow@Paint$qr3TDCir5TRect", "TWindow::Paint(TDC&,int,TRect&)"},
    {"@TScroller@$bctr$qp7TWindowiill", "TScroller::TScroller(TWindow*,int,int,long,long)"},
    {"@TApplication@$bdtr$qv", "TApplication::~TApplication(void)"},
    {"@TGadgetWindow@GadgetWithId$xqi", "TGadgetWindow::GadgetWithId(int) const"},
    {"@TFindReplaceDialog@TData@$bctr$quli", "TFindReplaceDialog::TData::TData(ulong,int)"},
    {"@TStatusBar@$bctr$qp7TWindow20TGadget@TBorderStyleuip5TFontp7TModule",
     "TStatusBar::TStatusBar(TWindow*,TGadget::TBorderStyle,uint,TFont*,TModule*)"},
    {"@$bnew$qui", "operator new(uint)"},
    {"@$bdele$qpv", "operator delete(void*)"},
    // The full list would pass 80 characters.
    {"@TFindDialog@$bctr$qp7TWindowr24TFindReplaceDialog@TData6TResIdpxcp7TModule", "TFindDialog::TFindDialog()"},
    {"@TEventHandler@Find$qr24TEventHandler@TEventInfopqr31", "TEventHandler::Find(TEventHandler::TEventInfo&,(*))"},
};

const std::vector<DemangleCase> kFurtherCases = {
    // Constructors and destructors without a parameter list stay as they are; any "q" at all,
    // even in the class name, and only the lower-case codes count for that rule.
    {"@TWindow@$bctr", "@TWindow@$bctr"},
    {"@TWindow@$bdtr", "@TWindow@$bdtr"},
    {"@TQueue@$bctr", "@TQueue@$bctr"},
    {"@Tqueue@$bctr", "Tqueue::Tqueue"},
    {"@TWindow@$BCTR", "TWindow::TWindow"},
    {"@TWindow@$bctr$qv", "TWindow::TWindow(void)"},
    {"@TWindow@$BdTr$qv", "TWindow::~TWindow(void)"},
    {"@$bctr$qv", "(void)"},

    // Name parts: "@0" loses its "0", unknown tokens add nothing.
    {"@TWindow@0Paint$qv", "TWindow::Paint(void)"},
    {"@TWindow@Paint$zz$qv", "TWindow::Paint(void)"},
    {"@TWindow@", "TWindow::"},
    {"@TWindow$", "TWindow"},
    {"@", ""},
    {"", ""},

    // Operators, in any letter case; only whole codes.
    {"@X@$badd$qi", "X::operator +(int)"},
    {"@X@$bdiv$qi", "X::operator /(int)"},
    {"@X@$blsh$qi", "X::operator <<(int)"},
    {"@X@$brsh$qi", "X::operator >>(int)"},
    {"@X@$bmul$qi", "X::operator *(int)"},
    {"@X@$bnew$qi", "X::operator new(int)"},
    {"@X@$bnwa$qi", "X::operator new[](int)"},
    {"@X@$bdla$qi", "X::operator delete[](int)"},
    {"@X@$bdele$qi", "X::operator delete(int)"},
    {"@X@$brdiv$qi", "X::operator /=(int)"},
    {"@X@$basg$qi", "X::operator =(int)"},
    {"@X@$beql$qi", "X::operator ==(int)"},
    {"@X@$bneq$qi", "X::operator !=(int)"},
    {"@X@$bcall$qi", "X::operator ()(int)"},
    {"@X@$bror$qi", "X::operator |=(int)"},
    {"@X@$bcmp$qi", "X::operator ~()(int)"},
    {"@X@$brand$qi", "X::operator &=(int)"},
    {"@X@$brxor$qi", "X::operator ^=(int)"},
    {"@X@$bsubs$qi", "X::operator [](int)"},
    {"@$BNEW$qui", "operator new(uint)"},
    {"@$bDeLe$qpv", "operator delete(void*)"},
    {"@$bdel$qpv", "(void*)"},
    {"@TRect@$beql$xqrx5TRect", "TRect::operator ==(const TRect&) const"},

    // Parameter codes.
    {"@f$qcildv", "f(char,int,long,double,void)"},
    {"@f$qxpc", "f(const char*)"},
    {"@f$quc", "f(uchar)"},
    {"@f$quxi", "f(const int)"},
    {"@f$qxui", "f(uint)"},
    {"@f$qzc", "f(char)"},
    {"@f$qmnpd", "f(double***)"},
    {"@f$qppri", "f(int&)"},
    {"@f$qrpi", "f(int&*)"},
    {"@f$qPXC", "f(const char*)"},
    {"@f$q", "f()"},
    {"@f$xq", "f() const"},
    // Class names keep their case and may hold "$"; the length has at most two digits.
    {"@f$q3A$Bi", "f(A$B,int)"},
    {"@f$q12ABCDEFGHIJKL", "f(ABCDEFGHIJKL)"},
    {"@f$q011i", "f(1,int)"},
    {"@f$q0i", "f(,int)"},
    // Unknown codes, "$" and "@" end a parameter that is written as empty text.
    {"@f$qiwi", "f(int,,int)"},
    {"@f$qi$i", "f(int,,int)"},
    {"@f$qi@i", "f(int,,int)"},
    {"@f$qwi", "f(,int)"},
    {"@f$qip", "f(int,*)"},

    // Repeats of the previous parameter.
    {"@f$qit1", "f(int,int)"},
    {"@f$qiT1", "f(int,int)"},
    {"@f$qp5TFontt2", "f(TFont*,TFont*,TFont*)"},
    {"@f$qiit2", "f(int,int,int,int)"}, // the copied text brings its own comma
    {"@f$qit1t1", "f(int,int,int)"},
    {"@f$qit0c", "f(int,char)"},
    {"@f$qitc", "f(int,char)"}, // a "t" without a digit stands for nothing
    {"@f$qt2", "f(,,)"},

    // Function pointers: no parameter list of their own, the return type follows without a
    // comma.
    {"@f$qpqi$v", "f((*)void)"},
    {"@f$qpqv$i", "f(void(*)int)"},
    {"@f$qpqV$i", "f(void(*)int)"},
    {"@f$qipqi$vc", "f(int,(*)void,char)"},
    {"@f$qpqii", "f((*))"},

    // A class name running past the end gives the name back.
    {"@f$q9ABC", "@f$q9ABC"},
    {"@f$q12ABCDEFGHIJK", "@f$q12ABCDEFGHIJK"},
    {"@TWindow@Paint$qr30TDC", "@TWindow@Paint$qr30TDC"},

    // Stored names end at their first zero.
    {std::string("@f$qi\0zzzz", 10), "f(int)"},
};

// Names around the 80-character limits of the position, the plain result and the list.
const std::vector<DemangleCase> kLimitCases = {
    {"@" + std::string(80, 'A'), std::string(80, 'A')},
    {"@" + std::string(81, 'A'), "@" + std::string(79, 'A')},
    {"@" + std::string(200, 'A'), "@" + std::string(79, 'A')},
    {"@" + std::string(75, 'A') + "$qi", std::string(75, 'A') + "(int)"},
    {"@" + std::string(76, 'A') + "$qi", std::string(76, 'A') + "()"},
    // The qualifier counts too, and goes with the list.
    {"@" + std::string(69, 'A') + "$xqi", std::string(69, 'A') + "(int) const"},
    {"@" + std::string(70, 'A') + "$xqi", std::string(70, 'A') + "()"},
    // Too long before the list already: given up even though "()" replaced the list.
    {"@" + std::string(40, 'A') + "@$bctr$bctr$qv", "@" + std::string(40, 'A') + "@$bctr$bctr$qv"},
    // The name is read no further than position 80.
    {"@Foo" + Repeat("$z", 36) + "$qv", "Foo(void)"},
    {"@Foo" + Repeat("$z", 38) + "$qv", ("@Foo" + Repeat("$z", 38)).substr(0, 80)},
    {"@f$q99" + std::string(90, 'B'), ("@f$q99" + std::string(90, 'B')).substr(0, 80)},
    // Repeats that run far past any working room in a short name.
    {"@f$q9ABCDEFGHI" + Repeat("t9", 32), "f()"},
    {"@f$q" + std::string(100000, 'p') + Repeat("t9", 50000), "@f$q" + std::string(76, 'p')},
};

void ExpectAll(const std::vector<DemangleCase>& cases) {
    for (const DemangleCase& c : cases)
        EXPECT_EQ(DemangleName(c.input), c.output) << "input: " << c.input.substr(0, 120);
}

TEST(DemangleName, RealImportNames) { ExpectAll(kRealNames); }

TEST(DemangleName, FurtherCases) { ExpectAll(kFurtherCases); }

TEST(DemangleName, Limits) { ExpectAll(kLimitCases); }

// Every cut of a real name and random code soup: never more than 80 characters (and, under
// the sanitizers, no stray read or write).
TEST(DemangleName, OddInputStaysWithinLimit) {
    for (const DemangleCase& c : kRealNames)
        for (std::size_t length = 0; length <= c.input.size(); ++length)
            EXPECT_LE(DemangleName(c.input.substr(0, length)).size(), 80u);

    using namespace std::string_view_literals;
    constexpr std::string_view kAlphabet = "@@$$$0123456789qqxXtTvcildupmnrzZQbctrdeaA\0\xff"sv;
    std::mt19937 random(1234);
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 160);
    std::uniform_int_distribution<int> anyByte(0, 255);
    for (int round = 0; round < 20000; ++round) {
        std::string name = "@";
        const int size = length(random);
        for (int n = 0; n < size; ++n)
            name += round % 4 == 0 ? static_cast<char>(anyByte(random)) : kAlphabet[pick(random)];
        const std::string out = DemangleName(name);
        ASSERT_LE(out.size(), 80u) << "input: " << name;
    }
}

TEST(StoredName, DemanglesOnlyMangledNamesWhenAsked) {
    EXPECT_EQ(StoredName("@$bnew$qui", true, 79), "operator new(uint)");
    EXPECT_EQ(StoredName("@$bnew$qui", false, 79), "@$bnew$qui");
    EXPECT_EQ(StoredName("GetProcAddress", true, 79), "GetProcAddress");
    EXPECT_EQ(StoredName("@TWindow@Paint$qr3TDCir5TRect", true, 14), "TWindow::Paint");
    EXPECT_EQ(StoredName(std::string(100, 'x'), true, 79), std::string(79, 'x'));
}

TEST(DemangleItaniumName, TheRuntimesReadingOfItaniumNamesOnly) {
    struct Case {
        const char* Name;
        std::optional<std::string> Text;
    };
    const std::vector<Case> cases = {
        {"_ZN8geometry4areaEii", "geometry::area(int, int)"},
        {"_ZN12_GLOBAL__N_15twiceEi", "(anonymous namespace)::twice(int)"},
        {"_ZNSt6vectorIiSaIiEE9push_backERKi", "std::vector<int, std::allocator<int> >::push_back(int const&)"},
        {"_ZN3FooC1Ev", "Foo::Foo()"},
        {"i", std::nullopt}, // a type to the runtime, but no function name
        {"main", std::nullopt},
        {"_Z", std::nullopt},
        {"_Z3foo!", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DemangleItaniumName(c.Name, 1 << 20), c.Text) << c.Name;
}

// A name whose every level names the one before twice: a few characters more print twice as much.
std::string DoublingName(int levels) {
    auto reference = [](int n) {
        std::string digits;
        do {
            digits.insert(digits.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[n % 36]);
            n /= 36;
        } while (n);
        return "S" + digits + "_";
    };
    std::string name = "_Z1f1A1BIS_S_E";
    for (int k = 1; k < levels; ++k)
        name += "S0_I" + reference(k) + reference(k) + "E";
    return name;
}

// The runtime never prints more than the limit: names that might are not given to it. At 30 levels,
// 350 characters, it would print 850,000 bytes, at 60 levels 2^60.
TEST(DemangleItaniumName, NeverPrintsPastTheLimit) {
    EXPECT_EQ(DemangleItaniumName(DoublingName(2), 1 << 20), "f(A, B<A, A>, B<B<A, A>, B<A, A> >)");
    for (int levels = 1; levels <= 30; ++levels)
        for (const std::size_t limit : {std::size_t{1} << 10, std::size_t{64} << 10, std::size_t{4} << 20}) {
            const std::optional<std::string> text = DemangleItaniumName(DoublingName(levels), limit);
            if (text) {
                EXPECT_LE(text->size(), limit) << levels;
            }
        }
    EXPECT_EQ(DemangleItaniumName("_ZN8geometry4areaEii", 64), std::nullopt);
}

} // namespace
} // namespace zorbix
