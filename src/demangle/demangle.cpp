#include "demangle/demangle.h"

#include "demangle/demangle_codes.h"

#include <algorithm>

namespace zorbix {

namespace {

// Longest output, and the last position of the name that the top level still reads.
constexpr std::size_t kResultLimit = 80;
// Room of each working text. Whatever would fall past it can only belong to a result longer
// than kResultLimit, which is decided at that length already, so it is dropped.
constexpr std::size_t kWorkRoom = 400;

void Append(std::string& text, std::string_view more) {
    if (text.size() < kWorkRoom) text.append(more.substr(0, kWorkRoom - text.size()));
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Lowered(std::string_view text) {
    std::string out(text.substr(0, kWorkRoom));
    for (char& c : out)
        c = Lower(c);
    return out;
}

// The mangled name, read like a zero-terminated string: '\0' past its end.
struct Name {
    std::string_view text;

    char At(std::size_t pos) const { return pos < text.size() ? text[pos] : '\0'; }
    bool EndsAt(std::size_t pos) const { return pos >= text.size(); }

    // The characters from pos up to the next "@", "$" or the end; pos moves past them.
    std::string_view ReadPart(std::size_t& pos) const {
        if (EndsAt(pos)) return {};
        const std::size_t end = std::min(text.find_first_of("@$", pos), text.size());
        const std::string_view part = text.substr(pos, end - pos);
        pos = end;
        return part;
    }
};

struct Parameter {
    std::string sep, cv, base, ptr, tail;

    std::string* PartFor(TypePart part) {
        switch (part) {
        case TypePart::Cv:
            return &cv;
        case TypePart::Base:
            return &base;
        case TypePart::Ptr:
            return &ptr;
        case TypePart::None:
            break;
        }
        return nullptr;
    }
};

// Decodes the parameter codes from a position of the name to its end, appending to the result.
class ParameterList {
  public:
    ParameterList(const Name& name, std::size_t pos, std::string& result) : name_(name), pos_(pos), result_(result) {}

    // False when the name has to be given up: a class name runs past its end.
    bool Decode() {
        while (!name_.EndsAt(pos_))
            if (!DecodeParameter()) return false;
        return true;
    }

  private:
    bool DecodeParameter() {
        Parameter param;
        bool written = true;
        bool afterFunction = false;
        for (bool ended = false; !ended;) {
            const char code = Lower(name_.At(pos_));
            if (needComma_) param.sep = ",";
            if (const TypeCode* row = FindTypeCode(code)) {
                ++pos_;
                if (std::string* part = param.PartFor(row->part)) {
                    if (row->write == TypeWrite::Replace) part->clear();
                    Append(*part, row->text);
                }
                ended = row->then == TypeThen::End;
            } else if (IsDigit(code)) {
                if (!ReadClassName(param.base)) return false;
                ended = true;
            } else if (code == 'q') {
                ++pos_;
                param.base = SkipFunctionCodes() ? "void(" : "(";
                param.tail = ")";
                afterFunction = true;
                ended = true;
            } else if (code == 't') {
                ++pos_;
                RepeatLast();
                written = false;
                ended = true;
            } else {
                // Unknown codes, "$" and the end of the name all end the parameter.
                if (!name_.EndsAt(pos_)) ++pos_;
                ended = true;
            }
        }
        if (written) {
            last_.clear();
            for (const std::string* part : {&param.sep, &param.cv, &param.base, &param.ptr, &param.tail})
                Append(last_, *part);
            Append(result_, last_);
        }
        // The return type that follows a function pointer's codes joins it without a comma.
        needComma_ = !afterFunction;
        return true;
    }

    // A class name after its length of one or two digits, each "@" in it written "::".
    bool ReadClassName(std::string& base) {
        std::size_t length = static_cast<std::size_t>(name_.At(pos_++) - '0');
        if (IsDigit(name_.At(pos_))) length = length * 10 + static_cast<std::size_t>(name_.At(pos_++) - '0');
        if (name_.text.size() - pos_ < length) return false;
        base.clear();
        for (const char c : name_.text.substr(pos_, length))
            Append(base, c == '@' ? std::string_view("::") : std::string_view(&c, 1));
        pos_ += length;
        return true;
    }

    // Skips a function pointer's codes up to and including the next "$"; true when a "v" was
    // among them.
    bool SkipFunctionCodes() {
        bool sawVoid = false;
        while (!name_.EndsAt(pos_)) {
            const char code = Lower(name_.At(pos_++));
            if (code == 'v') sawVoid = true;
            if (code == '$') break;
        }
        return sawVoid;
    }

    // "t" and a digit: that many more copies of the previous parameter. A "t" without a digit
    // stands for nothing.
    void RepeatLast() {
        if (!IsDigit(name_.At(pos_))) return;
        const int copies = name_.At(pos_++) - '0';
        for (int n = 0; n < copies; ++n) {
            if (last_.empty() || last_[0] != ',') Append(result_, ",");
            Append(result_, last_);
        }
    }

    const Name& name_;
    std::size_t pos_;
    std::string& result_;
    std::string last_;
    bool needComma_ = false;
};

// "(parameters)" and the qualifier, or "()" when the whole would make the result too long.
bool AppendParameterList(const Name& name, std::size_t pos, std::string_view qualifier, std::string& result) {
    const std::string saved = result;
    Append(result, "(");
    if (!ParameterList(name, pos, result).Decode()) return false;
    Append(result, ")");
    Append(result, qualifier);
    if (result.size() > kResultLimit) {
        result = saved;
        Append(result, "()");
    }
    return true;
}

// Applies the "$" token that starts at pos; pos moves past it, or to the end of the name after
// a parameter list. False when the name has to be given up.
bool ApplyToken(const Name& name, std::size_t& pos, std::string_view lastPart, std::string& result) {
    const std::size_t start = pos;
    const std::string token = Lowered(name.ReadPart(pos));
    if (token == "bctr") {
        Append(result, lastPart); // a constructor repeats its class name
    } else if (token == "bdtr") {
        Append(result, "~");
        Append(result, lastPart);
    } else if (const std::optional<std::string_view> text = OperatorText(token)) {
        Append(result, *text);
    } else if (token.starts_with('q') || token.starts_with("xq")) {
        const bool isConst = token[0] == 'x';
        // The list runs to the end of the name, past any later "@" or "$".
        if (!AppendParameterList(name, start + (isConst ? 2 : 1), isConst ? " const" : "", result)) return false;
        pos = name.text.size();
    }
    return true; // any other token adds nothing
}

} // namespace

std::string DemangleName(std::string_view mangled) {
    const Name name{mangled.substr(0, mangled.find('\0'))};
    const auto giveUp = [&name] { return std::string(name.text.substr(0, kResultLimit)); };

    // A constructor or destructor without a parameter list stays as it is.
    const bool ctorOrDtor =
        name.text.find("$bctr") != std::string_view::npos || name.text.find("$bdtr") != std::string_view::npos;
    if (ctorOrDtor && name.text.find('q') == std::string_view::npos) return giveUp();

    std::string result;   // the text being built
    std::string lastPart; // the last plain name part, for constructors and destructors
    std::size_t i = 1;    // past the leading "@"
    for (;;) {
        if (i > kResultLimit) return giveUp();
        const char c = name.At(i);
        if (c == '$') {
            ++i;
            if (!ApplyToken(name, i, lastPart, result)) return giveUp();
        } else if (c == '@') {
            ++i;
            if (name.At(i) == '0') ++i;
            Append(result, "::");
            // A "$" right after it is taken by the next pass.
        } else {
            lastPart = name.ReadPart(i).substr(0, kWorkRoom);
            Append(result, lastPart);
            if (name.EndsAt(i)) return result.size() > kResultLimit ? giveUp() : result;
        }
    }
}

std::string StoredName(std::string_view name, bool demangle, std::size_t maxLength) {
    std::string out = (demangle && !name.empty() && name[0] == '@') ? DemangleName(name) : std::string(name);
    if (out.size() > maxLength) out.resize(maxLength);
    return out;
}

} // namespace zorbix
