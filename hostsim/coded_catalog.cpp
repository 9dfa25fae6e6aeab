#include "hostsim/coded_catalog.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "hostsim/utf16.h"

namespace hostsim {
namespace {

// How each insert arrives in the issue call, one letter per insert:
//   d  double
//   u  unsigned 64-bit integer (kept as its bits in an int64 insert)
//   i  signed 64-bit integer
//   b  8-bit text, NUL-terminated
//   w  UTF-16 text, NUL-terminated
//   L  a 64-bit length, then a UTF-16 text of that length (one insert)
// In the wording, {n} is insert n; {n:x} writes an integer in hexadecimal.
struct CodedMessage {
    std::uint32_t code;
    std::string_view inserts;
    std::string_view wording;
};

constexpr std::array<CodedMessage, 19> kCatalog{{
    {0x8c7fe80b, "", "The random-number method name is unknown or unusable; MTHYBRID is used."},
    {0x8c7fe80c, "", "The hardware random-number method needs an instruction this processor "
                     "lacks; MTHYBRID is used."},
    {0x8c7fe80d, "", "A seed was given to a random-number method that takes none."},
    {0x8c7fe80f, "", "A key was given to a random-number method that takes none."},
    {0x8c7fe810, "", "A key or stream number outside the method's limits was given."},
    {0x8c7fe817, "dw", "Seed {1} was given to method {2}, which takes no seed; it is not used."},
    {0x8c7fe818, "duwuu", "Seed {1} is not a whole number from 1 to {2}, as method {3} requires; "
                          "seed {4} ({5:x}) is used instead."},
    {0x8c7fe819, "dud", "Seed {1} is out of range: mapped into 1 to {2}, it gave {3}."},
    {0x8c7fe81a, "dw", "Key {1} was given to method {2}, which takes no key; it is not used."},
    {0x8c7fe81b, "duw", "Key {1} is not a whole number from 0 to {2}, as method {3} requires."},
    {0x8c7fe81c, "uuw", "Key {1} is larger than {2}, the largest key that method {3} takes."},
    {0x8c7fe828, "bu", "Random numbers come from {1} (seed {2})."},
    {0x8c7fe829, "buu", "Random numbers come from {1} with seed {2} ({3:x})."},
    {0x8c7fe82a, "buuuu", "Random numbers come from {1} with seed {2} ({3:x}) and key {4} ({5:x})."},
    {0x8c7fe851, "b", "Random-number method set up: {1}."},
    {0x8c7fe852, "bi", "Method {1} keeps {2} bytes of state."},
    {0x8c7fe8c8, "LLii", "The text '{1}' of setting {2} is not an integer from {3} to {4}; "
                         "the default is used."},
    {0x8c7fe8c9, "LL", "The text '{1}' of setting {2} is not one of its keywords; the setting "
                       "is emptied and the default is used."},
    {0x8c7fe8ca, "L", "Setting {1} has reached 0: no more messages of its kind will be shown."},
}};

const CodedMessage* find(std::uint32_t code) {
    const auto it = std::find_if(kCatalog.begin(), kCatalog.end(),
                                 [code](const CodedMessage& m) { return m.code == code; });
    return it == kCatalog.end() ? nullptr : &*it;
}

// va_list is an array type on some targets; the wrapper lets it be shared.
struct Arguments {
    std::va_list list;
};

std::string wideInsert(const char16_t* text, std::int64_t length) {
    if (text == nullptr) return {};
    const std::size_t n = length < 0 ? wideLength(text) : static_cast<std::size_t>(length);
    return utf16ToUtf8(std::u16string_view(text, n));
}

std::string number(double x) {
    char text[40];
    // The shortest of 15 or 17 significant digits that reads back as x.
    std::snprintf(text, sizeof text, "%.15g", x);
    double back = 0;
    if (std::sscanf(text, "%lf", &back) != 1 || back != x) std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

std::string integer(std::int64_t value, char type, bool hex) {
    char text[32];
    if (hex)
        std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    else if (type == 'i')
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    else
        std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(value));
    return text;
}

std::string renderInsert(const Insert& insert, char type, bool hex) {
    if (const auto* i = std::get_if<std::int64_t>(&insert)) return integer(*i, type, hex);
    if (const auto* d = std::get_if<double>(&insert)) return number(*d);
    return std::get<std::string>(insert);
}

}  // namespace

std::vector<Insert> readCodedInserts(std::uint32_t code, std::va_list list) {
    std::vector<Insert> inserts;
    const CodedMessage* message = find(code);
    if (message == nullptr) return inserts;
    Arguments args;
    va_copy(args.list, list);
    for (char type : message->inserts) {
        switch (type) {
            case 'd': inserts.emplace_back(va_arg(args.list, double)); break;
            case 'u':
                inserts.emplace_back(static_cast<std::int64_t>(va_arg(args.list, unsigned long long)));
                break;
            case 'i': inserts.emplace_back(static_cast<std::int64_t>(va_arg(args.list, long long))); break;
            case 'b': {
                const char* text = va_arg(args.list, const char*);
                inserts.emplace_back(std::string(text != nullptr ? text : ""));
                break;
            }
            case 'w': inserts.emplace_back(wideInsert(va_arg(args.list, const char16_t*), -1)); break;
            case 'L': {
                const auto length = static_cast<std::int64_t>(va_arg(args.list, long long));
                const char16_t* text = va_arg(args.list, const char16_t*);
                // A negative length means the text runs to its NUL.
                inserts.emplace_back(wideInsert(text, length));
                break;
            }
            default: break;
        }
    }
    va_end(args.list);
    return inserts;
}

std::string renderCoded(std::uint32_t code, const std::vector<Insert>& inserts) {
    const CodedMessage* message = find(code);
    if (message == nullptr) {
        char text[32];
        std::snprintf(text, sizeof text, "status 0x%08x", static_cast<unsigned>(code));
        return text;
    }
    std::string out;
    const std::string_view wording = message->wording;
    for (std::size_t i = 0; i < wording.size(); ++i) {
        const std::size_t close = wording.find('}', i);
        if (wording[i] != '{' || close == std::string_view::npos) {
            out.push_back(wording[i]);
            continue;
        }
        const std::string_view field = wording.substr(i + 1, close - i - 1);
        const auto n = static_cast<std::size_t>(field[0] - '1');
        const bool hex = field.size() > 1 && field.substr(1) == ":x";
        if (n < inserts.size())
            out += renderInsert(inserts[n], message->inserts[n], hex);
        else
            out += "?";  // an insert the caller did not pass
        i = close;
    }
    return out;
}

}  // namespace hostsim
