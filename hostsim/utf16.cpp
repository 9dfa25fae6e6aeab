/*
 * Converts text between UTF-8 and UTF-16, and also widens bytes, measures NUL-terminated wide text
 * and makes views of it. Decoding never fails. A byte that does not begin a valid sequence becomes
 * the UTF-16 unit of its own value, and an unpaired surrogate met while encoding becomes U+FFFD.
 */
#include "hostsim/utf16.h"

namespace hostsim {

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // This reserve is enough, because no UTF-8 sequence yields more UTF-16 units than it has
    // bytes: four bytes give two units.
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int extra = 0;
        char32_t cp = lead;
        char32_t least = 0;
        // Any other lead byte (0x80–0xC1 or 0xF5 and above) leaves extra at 0, so the byte is
        // rejected below unless it is ASCII.
        if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3, cp = lead & 0x07u, least = 0x10000;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2, cp = lead & 0x0Fu, least = 0x800;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1, cp = lead & 0x1Fu, least = 0x80;
        }
        bool wellFormed = extra > 0 || lead < 0x80;
        for (int k = 1; wellFormed && k <= extra; ++k) {
            const std::size_t at = i + static_cast<std::size_t>(k);
            // Past the end, 0 stands in for the next byte. It fails the continuation test, so a
            // truncated final sequence is caught without reading beyond the view.
            const auto next = at < utf8.size() ? static_cast<unsigned char>(utf8[at]) : 0u;
            if ((next & 0xC0u) != 0x80u) wellFormed = false;
            cp = (cp << 6) | (next & 0x3Fu);
        }
        // This rejects overlong forms, codes above U+10FFFF and surrogates. For example, E0 80 80
        // decodes to 0, which is below 0x800, so 0xE0 becomes U+00E0 and scanning resumes at the
        // next byte.
        if (wellFormed && (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)))
            wellFormed = false;
        if (!wellFormed) {
            // Not UTF-8: the byte stands for the ISO-8859-1 character of its value.
            out.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        // For example, U+1F600 becomes 0xF600 after the subtraction, and that splits into 0xD83D
        // (0xD800 + 0x3D) and 0xDE00 (0xDC00 + 0x200).
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // This is only a lower bound, because units above 0x7F take two or three bytes.
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate combines only with an immediately following low one. For example,
        // 0xD83D then 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::u16string widenLatin1(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]));
    return out;
}

// text must be non-null and NUL-terminated, or the scan runs past it.
std::size_t wideLength(const char16_t* text) {
    std::size_t n = 0;
    while (text[n] != u'\0') ++n;
    return n;
}

std::u16string_view wideText(const char16_t* text, std::int64_t length) {
    if (text == nullptr) return {};
    // The length argument is signed so that 0 or a negative value can ask for a scan to the NUL.
    if (length <= 0) return {text, wideLength(text)};
    return {text, static_cast<std::size_t>(length)};
}

}  // namespace hostsim
