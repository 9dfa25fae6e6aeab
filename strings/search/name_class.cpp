// The name-character class searches: the position of the first byte, from a
// start position forward or backward, that is (or is not) a name-start
// character or a name character.
#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/character_set.h"
#include "strings/common/name_chars.h"
#include "strings/common/search_region.h"
#include "strings/search/search.h"

namespace lix {

namespace {

// The host's class codes for the multibyte position service.
inline constexpr std::int64_t NameStartClassCode = 12;
inline constexpr std::int64_t NameClassCode = 13;
inline constexpr std::int64_t SeekMember = 0x100;
inline constexpr std::int64_t ArgumentEncoded = 0x200;

struct NameClassSearch {
    const NameClassTable* table;
    std::int64_t classCode;
    bool member;  // seek a byte in the class (else one outside it)
};

// Forward or backward from start.index, the first index where matches() holds, or -1.
template <typename Matches>
std::int32_t Scan(std::int32_t length, ScanStart start, Matches matches) noexcept {
    if (start.none) return -1;
    if (start.backward) {
        for (std::int32_t i = start.index; i >= 0; --i) {
            if (matches(i)) return i;
        }
    } else {
        for (std::int32_t i = start.index; i < length; ++i) {
            if (matches(i)) return i;
        }
    }
    return -1;
}

// Scan with the test "the byte's flag in `table` is set (member) or clear",
// through the set scans.
std::int32_t ScanTable(const std::uint8_t* text, std::int32_t length, ScanStart start,
                       const NameClassTable& table, bool member) noexcept {
    if (start.none) return -1;
    if (start.backward) {
        const std::int32_t n = start.index + 1;
        return member ? FindLastInSet(text, n, table.data()) : FindLastOutsideSet(text, n, table.data());
    }
    const std::int32_t n = length - start.index;
    const std::uint8_t* from = text + start.index;
    const std::int32_t hit =
        member ? FindFirstInSet(from, n, table.data()) : FindFirstOutsideSet(from, n, table.data());
    return hit < 0 ? -1 : start.index + hit;
}

// A start value truncated toward zero, held within 64 bits.
std::int64_t TruncatedStart(double x) noexcept {
    constexpr double limit = 9.2e18;
    if (x >= limit) return static_cast<std::int64_t>(limit);
    if (x <= -limit) return -static_cast<std::int64_t>(limit);
    return static_cast<std::int64_t>(x);
}

std::uint32_t SearchNameClass(ArgumentBlock* block, double* result,
                              const NameClassSearch& search) noexcept {
    const Arguments args(block);
    const Text text = args.text(0);
    const std::int32_t length = text.length > 0 ? text.length : 0;
    const bool hasStart =
        args.count() > 1 && args.present(1) && !host::isMissing(args.number(1));
    const double x = hasStart ? args.number(1) : 1;
    const NameClassTable& table = *search.table;

    if (host::multibyteSession()) {
        const SessionEncodingInfo* session = host::sessionEncoding();
        const bool encoded = args.present(0) && args.isEncoded(0);
        if (encoded || session->kind == SessionKindHostPositions) {
            // The host knows the session encoding's characters: it answers the whole question.
            const std::int64_t mode = search.classCode + (search.member ? SeekMember : 0) +
                                      (encoded ? ArgumentEncoded : 0);
            *result = static_cast<double>(
                host::multibytePosition(text.data, length, hasStart ? TruncatedStart(x) : 1, mode));
            return StatusOk;
        }
        // Byte by byte, asking the host for the kind of character at each
        // position: only kind 1 (a single-byte character) can be a name character.
        MultibyteScanState state{};
        state.length = length;
        state.lengthAgain = length;
        state.text = text.data;
        const bool usable = length > 0;
        // Asking for position 0 primes the state's cache before the scan.
        if (usable) host::multibyteCharKind(&state, 0);
        auto kindAt = [&](std::int32_t i) -> std::int64_t {
            if (!usable) return 0;
            if (state.cachedPosition == i && state.cachedKind != 0) return state.cachedKind;
            return host::multibyteCharKind(&state, i);
        };
        const std::int32_t hit =
            Scan(length, hasStart ? ClassScanStart(length, x) : ScanStart{}, [&](std::int32_t i) {
                if (kindAt(i) != 1) return !search.member;
                return (table[text.data[i]] != 0) == search.member;
            });
        *result = hit + 1;
        return StatusOk;
    }

    *result = ScanTable(text.data, length, hasStart ? ClassScanStart(length, x) : ScanStart{}, table,
                        search.member) + 1;
    return StatusOk;
}

}  // namespace

std::uint32_t FindNameStartChar(ArgumentBlock* block, double* result) noexcept {
    return SearchNameClass(block, result, {&NameStartChars, NameStartClassCode, true});
}

std::uint32_t FindNameChar(ArgumentBlock* block, double* result) noexcept {
    return SearchNameClass(block, result, {&NameChars, NameClassCode, true});
}

std::uint32_t FindNonNameStartChar(ArgumentBlock* block, double* result) noexcept {
    return SearchNameClass(block, result, {&NameStartChars, NameStartClassCode, false});
}

std::uint32_t FindNonNameChar(ArgumentBlock* block, double* result) noexcept {
    return SearchNameClass(block, result, {&NameChars, NameClassCode, false});
}

}  // namespace lix
