#include "text_codec.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace lixtool {
namespace {

#if !defined(_WIN32)
// A codeset name for comparing: lower case, without '-' and '_'.
std::string codesetName(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '-' && c != '_') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return out;
}
#endif

// Printable in the sense of the human output: no C0 or C1 control and no DEL.
bool printable(std::uint32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0); }

}  // namespace

Charset terminalCharset() {
#if defined(_WIN32)
    const UINT page = GetConsoleOutputCP() != 0 ? GetConsoleOutputCP() : GetACP();
    return page == CP_UTF8 ? Charset::Utf8 : Charset::Latin1;
#else
    const char* locale = nullptr;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    if (locale == nullptr) return Charset::Utf8;
    std::string_view text(locale);
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) return Charset::Utf8;
    std::string_view codeset = text.substr(dot + 1);
    codeset = codeset.substr(0, codeset.find('@'));
    const std::string name = codesetName(codeset);
    const bool latin1 = name == "iso88591" || name == "iso885915" || name == "latin1" || name == "cp1252";
    return latin1 ? Charset::Latin1 : Charset::Utf8;
#endif
}

Charset charsetOf(hostsim::Encoding session) {
    return session == hostsim::Encoding::Utf8 ? Charset::Utf8 : Charset::Latin1;
}

std::size_t utf8Sequence(std::string_view text, std::size_t i, std::uint32_t& c) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
        c = b;
        return 1;
    }
    const std::size_t extra = b >= 0xF0 && b < 0xF5   ? 3
                              : b >= 0xE0 && b < 0xF0 ? 2
                              : b >= 0xC2 && b < 0xE0 ? 1
                                                      : 0;
    if (extra == 0 || i + extra >= text.size()) return 0;
    std::uint32_t v = extra == 3 ? b & 0x07u : extra == 2 ? b & 0x0Fu : b & 0x1Fu;
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) return 0;
        v = (v << 6) | (next & 0x3Fu);
    }
    if ((extra == 2 && v < 0x800) || (extra == 3 && v < 0x10000) || (v >= 0xD800 && v < 0xE000) || v > 0x10FFFF)
        return 0;
    c = v;
    return extra + 1;
}

bool wellFormedUtf8(std::string_view text) {
    std::uint32_t c = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8Sequence(text, i, c);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string latin1ToUtf8(std::string_view text) {
    std::string out;
    for (char b : text) appendUtf8(out, static_cast<unsigned char>(b));
    return out;
}

std::optional<std::string> utf8ToLatin1(std::string_view text, std::string& offending) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t c = 0;
        const std::size_t n = utf8Sequence(text, i, c);
        if (n == 0) {
            out.push_back(text[i++]);
            continue;
        }
        if (c > 0xFF) {
            offending = std::string(text.substr(i, n));
            return std::nullopt;
        }
        out.push_back(static_cast<char>(c));
        i += n;
    }
    return out;
}

std::string utf8ToLatin1Lossy(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::uint32_t c = 0;
        const std::size_t n = utf8Sequence(text, i, c);
        out.push_back(n == 0 ? text[i] : c > 0xFF ? '?' : static_cast<char>(c));
        i += n == 0 ? 1 : n;
    }
    return out;
}

std::optional<std::string> terminalToSession(std::string_view text, Charset terminal, Charset session,
                                             std::string& error) {
    if (terminal == session) return std::string(text);
    if (session == Charset::Utf8) return latin1ToUtf8(text);
    std::string offending;
    std::optional<std::string> latin1 = utf8ToLatin1(text, offending);
    if (!latin1)
        error =
            "'" + offending + "' is not a Latin-1 character; use --encoding utf-8, or give the bytes as 'hex'x";
    return latin1;
}

std::string forTerminal(std::string_view text, Charset from, Charset terminal) {
    if (from == terminal) return std::string(text);
    return terminal == Charset::Utf8 ? latin1ToUtf8(text) : utf8ToLatin1Lossy(text);
}

std::string hexBytes(std::string_view bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out.push_back(Digits[b >> 4]);
        out.push_back(Digits[b & 0x0F]);
    }
    return out;
}

std::string displayText(std::string_view bytes, Charset session, Charset terminal) {
    bool shown = true;
    std::string text;  // the characters as UTF-8
    for (std::size_t i = 0; shown && i < bytes.size();) {
        std::uint32_t c = static_cast<unsigned char>(bytes[i]);
        std::size_t n = 1;
        if (session == Charset::Utf8) n = utf8Sequence(bytes, i, c);
        shown = n != 0 && printable(c) && (terminal == Charset::Utf8 || c <= 0xFF);
        if (c == '\'') text.push_back('\'');
        appendUtf8(text, c);
        i += n == 0 ? 1 : n;
    }
    if (!shown) return "'" + hexBytes(bytes) + "'x";
    text = "'" + text + "'";
    return terminal == Charset::Utf8 ? text : utf8ToLatin1Lossy(text);
}

std::string_view prefixChars(std::string_view text, std::size_t limit, bool utf8) {
    std::size_t i = 0;
    for (std::size_t count = 0; i < text.size() && count < limit; ++count) {
        std::uint32_t c = 0;
        const std::size_t n = utf8 ? utf8Sequence(text, i, c) : 1;
        i += n == 0 ? 1 : n;
    }
    return text.substr(0, i);
}

}  // namespace lixtool
