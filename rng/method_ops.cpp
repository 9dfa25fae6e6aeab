/*
 * Prints a method's state as numbered hexadecimal words through the host printer, and loads a
 * method state from a byte string. Both dump widths share one template, which reads words without
 * assuming alignment and picks its format line by how many words remain. LoadState chooses between
 * copying, repeating and extending with fmix64, according to the string's length and the mode
 * bits.
 */
#include "rng/method_ops.h"

#include "host/host_services.h"

namespace lix::rng {

namespace {

constexpr int DumpLevel = 0;
constexpr char16_t DumpOmitted[] = u"        Further elements omitted.";

// Lines of one, two, three and four words.
constexpr const char16_t* DumpLines32[] = {
    u"   %3i: %8x",
    u"   %3i: %8x  %3i: %8x",
    u"   %3i: %8x  %3i: %8x  %3i: %8x",
    u"   %3i: %8x  %3i: %8x  %3i: %8x  %3i: %8x",
};
constexpr const char16_t* DumpLines64[] = {
    u"   %3i: %16llx",
    u"   %3i: %16llx  %3i: %16llx",
    u"   %3i: %16llx  %3i: %16llx  %3i: %16llx",
    u"   %3i: %16llx  %3i: %16llx  %3i: %16llx  %3i: %16llx",
};

template <typename Word>
std::uint64_t wordAt(const void* words, std::int64_t i) noexcept {
    Word w;
    std::memcpy(&w, static_cast<const std::uint8_t*>(words) + i * static_cast<std::int64_t>(sizeof w),
                sizeof w);
    return w;
}

// Indexes and words go to the printer as 64-bit values, 32-bit words zero-extended.
template <typename Word>
void dumpWords(const void* words, std::int64_t count, std::int64_t n,
               const char16_t* const (&lines)[4]) noexcept {
    // k = min(count, n). For example, count 6 and n 10 print words 0–3 on one line, words 4–5 on a
    // two-word line, and then the omitted notice.
    const std::int64_t k = count < n ? count : n;
    auto w = [&](std::int64_t i) { return wordAt<Word>(words, i); };
    std::int64_t i = 0;
    // k - 3 is signed, so a k from 0 to 3 skips the loop and leaves everything to the switch.
    for (; i < k - 3; i += 4)
        host::printLine(DumpLevel, lines[3], i, w(i), i + 1, w(i + 1), i + 2, w(i + 2), i + 3, w(i + 3));
    switch (k - i) {
        case 3: host::printLine(DumpLevel, lines[2], i, w(i), i + 1, w(i + 1), i + 2, w(i + 2)); break;
        case 2: host::printLine(DumpLevel, lines[1], i, w(i), i + 1, w(i + 1)); break;
        case 1: host::printLine(DumpLevel, lines[0], i, w(i)); break;
        default: break;
    }
    if (count < n) host::printLine(DumpLevel, DumpOmitted);
}

}  // namespace

void DumpWords32(const void* words, std::int64_t count, std::int64_t n) noexcept {
    dumpWords<std::uint32_t>(words, count, n, DumpLines32);
}

void DumpWords64(const void* words, std::int64_t count, std::int64_t n) noexcept {
    dumpWords<std::uint64_t>(words, count, n, DumpLines64);
}

std::int32_t LoadState(void* state, std::size_t n, const void* bytes, std::int64_t length,
                       std::int32_t mode) noexcept {
    auto* target = static_cast<std::uint8_t*>(state);
    const auto* source = static_cast<const std::uint8_t*>(bytes);
    if (length <= 0) return 0;
    const auto given = static_cast<std::size_t>(length);
    // A string at least as long as the state fills it completely, and its extra bytes are ignored.
    if (given >= n) {
        std::memcpy(target, source, n);
        return 2;
    }
    if ((mode & 2) != 0) {
        // For example, n 16 and given 6 copy 6 bytes at offset 0, 6 bytes at offset 6, and the
        // last 4 bytes at offset 12.
        for (std::size_t at = 0; at < n; at += given)
            std::memcpy(target + at, source, given < n - at ? given : n - at);
        return 3;
    }
    std::memcpy(target, source, given);
    if ((mode & 1) != 0) return 1;

    // Only a 4-byte state has a 4-byte first word. If fewer bytes are given than that word holds,
    // the rest of it is zeroed.
    const std::size_t firstWord = n == 4 ? 4 : 8;
    if (given < firstWord) std::memset(target + given, 0, firstWord - given);
    const std::size_t words = n / 8;
    // g counts the whole given words, at least 1. For example, n 32 and given 12 make g 1, so word
    // 1 (overwriting its 4 given bytes), word 2 and word 3 each become fmix64 of the word before;
    // with n 4, words is 0.
    const std::size_t g = given / 8 > 0 ? given / 8 : 1;
    for (std::size_t j = g; j < words; ++j) {
        std::uint64_t w;
        std::memcpy(&w, target + 8 * (j - g), 8);
        w = fmix64(w);
        std::memcpy(target + 8 * j, &w, 8);
    }
    return 4;
}

}  // namespace lix::rng
