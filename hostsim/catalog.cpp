#include "hostsim/catalog.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/records.h"
#include "hostsim/utf8.h"

namespace hostsim {
namespace {

// The insert types of one catalog message, in order.
enum class In { Name, Int, Double, Length, Bytes };

struct Entry {
    std::int64_t number;
    std::vector<In> inserts;
    const char* text;  // {k} is insert k (1-based); a Length insert is never shown
};

// Wording of the substitute host. Inserts shown by {k}.
const std::vector<Entry>& catalog() {
    static const std::vector<Entry> entries{
        {1, {In::Name, In::Int, In::Double},
         "Argument {2} to function {1} must be character, but it is the number {3}."},
        {2, {In::Name, In::Int, In::Length, In::Bytes},
         "Argument {2} to function {1} must be numeric, but it is the text '{4}'."},
        {3, {In::Name, In::Int, In::Int, In::Int, In::Double},
         "Argument {2} to function {1} is {5}; it must be a whole number from {3} to {4}."},
        {6, {In::Name, In::Int}, "Function {1} does not know the modifier '{2c}' and ignores it."},
        {7, {In::Name, In::Int},
         "The search word given to function {1} is too long ({2}); it may take at most 63 "
         "positions."},
        {8, {In::Name, In::Int, In::Int},
         "The result of function {1} needs {2} bytes but holds at most {3}; it was cut."},
        {9, {In::Name, In::Int},
         "Function {1} was given {2} arguments; it needs them in pairs."},
        {27, {In::Name, In::Int, In::Int},
         "The target of call routine {1} needs {2} bytes but has room for {3}; it was cut."},
        {28, {In::Name, In::Int, In::Int},
         "The result of function {1} needs {2} bytes but has room for {3}; it was cut."},
        {29, {In::Name},
         "Further warnings about cut results of {1} at this call site will not be shown."},
        {32, {In::Name, In::Int}, "Argument {2} to function {1} has no value."},
        {33, {In::Name, In::Int}, "Argument {2} to function {1} is empty."},
        {34, {In::Name, In::Int}, "Argument {2} to function {1} holds only blanks."},
        {39, {In::Int, In::Length, In::Bytes},
         "Argument {1} to function COMPCOST names no known operation: '{3}'."},
        {40, {}, "A name literal cannot be made from an empty or blank text."},
        {41, {In::Int, In::Length, In::Bytes},
         "The name literal of '{3}' does not fit in a result of {1} bytes."},
        {80, {In::Int, In::Length, In::Bytes, In::Int},
         "The delimiter list {1c}{3}{4c} may not hold a quotation mark."},
    };
    return entries;
}

const Entry* find(std::int64_t number) {
    for (const Entry& e : catalog())
        if (e.number == number) return &e;
    return nullptr;
}

// The fewest digits that read back, in the look of printf's %g.
std::string shortestDouble(double x) {
    char buffer[40];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general);
    return std::string(buffer, r.ptr);
}

std::string show(const Insert& insert, bool asCharacter, bool utf8) {
    if (const auto* i = std::get_if<std::int64_t>(&insert)) {
        if (asCharacter) {
            // A character code is written in the session's encoding. Catalog
            // texts hold no character beyond Latin-1: a multibyte session's
            // character beyond it is shown by its number.
            if (*i >= 0 && *i < 0x80) return std::string(1, static_cast<char>(*i));
            if (*i >= 0x80 && *i <= 0xFF)
                return utf8 ? utf8::encode(static_cast<char32_t>(*i)) : std::string(1, static_cast<char>(*i));
            char code[24];
            std::snprintf(code, sizeof code, "U+%04llX", static_cast<unsigned long long>(*i));
            return code;
        }
        return std::to_string(*i);
    }
    if (const auto* d = std::get_if<double>(&insert)) return shortestDouble(*d);
    return std::get<std::string>(insert);
}

// Diagnostic formats the module sends, each with this host's wording of it
// (the same conversions, in the same order).
struct DiagnosticWording {
    const char* format;
    const char* wording;
};
constexpr DiagnosticWording DiagnosticWordings[] = {
    {"%2zThe modifier\"%c\" in the %s function is not valid. The following modifiers can be used: I, L, N, and :.",
     "%2zThe modifier \"%c\" in the %s function is not valid. The following modifiers can be used: I, L, N, "
     "and :."},
};

const char* wordingOf(const char* format) {
    for (const DiagnosticWording& w : DiagnosticWordings)
        if (std::strcmp(format, w.format) == 0) return w.wording;
    return format;
}

}  // namespace

std::string renderCatalogMessage(std::int64_t number, const std::vector<Insert>& inserts, bool utf8) {
    const Entry* entry = find(number);
    if (entry == nullptr) return "Message " + std::to_string(number) + " is not in catalog 744.";
    std::string out;
    for (const char* p = entry->text; *p != '\0'; ++p) {
        if (*p != '{') {
            out.push_back(*p);
            continue;
        }
        const char* close = p + 1;
        while (*close != '}' && *close != '\0') ++close;
        const std::string field(p + 1, close);
        const bool asCharacter = !field.empty() && field.back() == 'c';
        const std::size_t k = static_cast<std::size_t>(std::stoi(field)) - 1;
        if (k < inserts.size()) out += show(inserts[k], asCharacter, utf8);
        p = *close == '\0' ? close - 1 : close;
    }
    return out;
}

IssuedMessage readCatalogMessage(std::int64_t catalogNumber, std::int64_t number, va_list args, bool utf8) {
    IssuedMessage message;
    message.kind = IssuedMessage::Kind::Catalog;
    message.catalog = catalogNumber;
    message.number = number;
    const Entry* entry = catalogNumber == lix::StringMessageCatalog ? find(number) : nullptr;
    if (entry == nullptr) {
        message.text = "Message " + std::to_string(number) + " of catalog " +
                       std::to_string(catalogNumber) + " is unknown to this host.";
        return message;
    }
    std::int64_t length = 0;
    for (In type : entry->inserts) {
        switch (type) {
        case In::Name: {
            const char* name = va_arg(args, const char*);
            message.inserts.emplace_back(std::string(name != nullptr ? name : ""));
            break;
        }
        case In::Int:
            message.inserts.emplace_back(va_arg(args, std::int64_t));
            break;
        case In::Double:
            message.inserts.emplace_back(va_arg(args, double));
            break;
        case In::Length:
            length = va_arg(args, std::int64_t);
            message.inserts.emplace_back(length);
            break;
        case In::Bytes: {
            const char* bytes = va_arg(args, const char*);
            message.inserts.emplace_back(bytes != nullptr && length > 0
                                             ? std::string(bytes, static_cast<std::size_t>(length))
                                             : std::string());
            break;
        }
        }
    }
    message.text = renderCatalogMessage(number, message.inserts, utf8);
    return message;
}

IssuedMessage readDiagnostic(const char* format, va_list values, bool utf8) {
    IssuedMessage message;
    message.kind = IssuedMessage::Kind::Diagnostic;
    std::string f = format != nullptr ? wordingOf(format) : "";
    std::size_t start = 0;
    if (f.size() >= 3 && f[0] == '%' && f[2] == 'z' && f[1] >= '0' && f[1] <= '9') {
        message.severity = f[1] - '0';
        start = 3;
    }
    std::string out;
    for (std::size_t i = start; i < f.size(); ++i) {
        if (f[i] != '%' || i + 1 == f.size()) {
            out.push_back(f[i]);
            continue;
        }
        const char c = f[++i];
        switch (c) {
        case '%':
            out.push_back('%');
            break;
        case 'c': {
            const auto byte = static_cast<unsigned char>(va_arg(values, int));
            const std::string character =
                utf8 && byte >= 0x80 ? utf8::encode(byte) : std::string(1, static_cast<char>(byte));
            out += character;
            message.inserts.emplace_back(character);
            break;
        }
        case 's': {
            const char* s = va_arg(values, const char*);
            std::string text = s != nullptr ? s : "";
            out += text;
            message.inserts.emplace_back(text);
            break;
        }
        case 'i':
        case 'd': {
            const int v = va_arg(values, int);
            out += std::to_string(v);
            message.inserts.emplace_back(static_cast<std::int64_t>(v));
            break;
        }
        default:  // not a conversion this host knows: kept as written
            out.push_back('%');
            out.push_back(c);
            break;
        }
    }
    message.text = out;
    return message;
}

}  // namespace hostsim
