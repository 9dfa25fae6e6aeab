// FIND against a naive search: texts over small alphabets (periodic ones
// included, the worst case of a substring search), case folding, and start
// positions forward and backward, at every vector level the processor runs
// (the case-blind search scans for a rare byte's set). In a Latin-1 session
// the search runs over bytes; when the input's last choice asks for a UTF-8
// session, each letter of the alphabet stands for a character (multibyte,
// ill-formed, or folding to another) and the search runs over characters,
// case-blind by the host's folding. Any difference aborts.
#include <unicode/uchar.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "hostsim/utf8.h"

namespace {

std::string repeated(std::string unit, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i) s += unit;
    return s;
}

const char* const Alphabets[] = {"a", "ab", "aA", "abc", "aAbB", "\x01\xFF"};
// The characters each alphabet's letters stand for in a UTF-8 session.
const char* const Utf8Letters[][4] = {
    {"\xC3\xA9"},                                          // é
    {"\xC3\xA9", "e"},                                     // é e
    {"\xC3\xA9", "\xC3\x89"},                             // é É
    {"\xC3\xA9", "e", "E"},                                // é e E
    {"\xC3\xA9", "\xC3\x89", "\xCF\x82", "\xCE\xA3"},     // é É ς Σ (ς and Σ fold to σ)
    {"\x80", "\xF0\x9F\x98\x80"},                         // a stray byte, an emoji
};

// A byte outside the alphabet (the "a" that closes a periodic unit) stays as it is.
std::string inUtf8(const std::string& s, std::size_t alphabet) {
    const std::string letters = Alphabets[alphabet];
    std::string out;
    for (char c : s) {
        const std::size_t k = letters.find(c);
        out += k == std::string::npos ? std::string(1, c) : Utf8Letters[alphabet][k];
    }
    return out;
}

// The units the search compares: bytes, or the characters of UTF-8 text.
std::vector<char32_t> units(const std::string& s, bool utf8) {
    std::vector<char32_t> out;
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    const auto n = static_cast<std::int64_t>(s.size());
    for (std::int64_t offset = 0; offset < n;) {
        const hostsim::utf8::Character c =
            utf8 ? hostsim::utf8::decode(p, n, offset) : hostsim::utf8::Character{p[offset], 1};
        out.push_back(c.code);
        offset += c.width;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::size_t alphabetIndex = in.ConsumeIntegralInRange<std::size_t>(0, std::size(Alphabets) - 1);
    const std::string alphabet = Alphabets[alphabetIndex];
    std::string text, needle;
    if (in.ConsumeBool()) {
        const std::string unit = fuzz::over(alphabet, in.ConsumeRandomLengthString(5)) + "a";
        text = repeated(unit, in.ConsumeIntegralInRange<std::size_t>(0, 3000 / unit.size()));
        needle = repeated(unit, in.ConsumeIntegralInRange<std::size_t>(0, 200 / unit.size())) +
                 fuzz::over(alphabet, in.ConsumeRandomLengthString(3));
        if (in.ConsumeBool()) text += needle;
    } else {
        text = fuzz::over(alphabet, in.ConsumeRandomLengthString(3000));
        needle = fuzz::over(alphabet, in.ConsumeRandomLengthString(64));
    }
    const bool ignoreCase = in.ConsumeBool();
    const bool withStart = in.ConsumeBool();
    const double start = withStart ? static_cast<double>(in.ConsumeIntegralInRange<int>(-3100, 3100)) : 0;
    // Read last, so that inputs written before it existed read as they did.
    const bool utf8 = in.ConsumeBool();
    if (utf8) {
        text = inUtf8(text, alphabetIndex);
        needle = inUtf8(needle, alphabetIndex);
    }
    hostsim::Host& host = fuzz::hostFor(utf8 ? hostsim::Encoding::Utf8 : hostsim::Encoding::Latin1);

    std::vector<hostsim::Value> args{hostsim::Value::text(text), hostsim::Value::text(needle)};
    if (ignoreCase) args.push_back(hostsim::Value::text("i"));
    if (withStart) args.push_back(hostsim::Value::num(start));
    // The region and direction of the start position, then the leftmost or
    // rightmost hit inside it.
    const auto* upper = static_cast<const std::uint8_t*>(host.vector()[lix::HostVectorWord::UppercaseMap]);
    auto folded = [&](char32_t c) {
        if (!utf8) return static_cast<char32_t>(upper[c]);
        if (hostsim::utf8::isEscape(c)) return c;
        return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
    };
    auto same = [&](char32_t a, char32_t b) { return ignoreCase ? folded(a) == folded(b) : a == b; };
    const std::vector<char32_t> t = units(text, utf8), w = units(needle, utf8);
    const long length = static_cast<long>(t.size());
    long from = 0, to = length;  // region [from, to)
    bool backward = false;
    double expected = 0;
    bool outside = false;
    if (withStart) {
        if (start > 0) {
            if (start > static_cast<double>(length)) outside = true;
            from = static_cast<long>(start) - 1;
        } else {
            backward = true;
            to = start < -static_cast<double>(length) ? length : static_cast<long>(-start);
        }
    }
    const long n = static_cast<long>(w.size());
    if (!outside && n > 0) {
        auto hitAt = [&](long p) {
            for (long k = 0; k < n; ++k)
                if (!same(t[static_cast<std::size_t>(p + k)], w[static_cast<std::size_t>(k)])) return false;
            return true;
        };
        if (!backward) {
            for (long p = from; p + n <= to; ++p)
                if (hitAt(p)) { expected = static_cast<double>(p + 1); break; }
        } else {
            for (long p = to - n; p >= from; --p)
                if (hitAt(p)) { expected = static_cast<double>(p + 1); break; }
        }
    }
    fuzz::atEachLevel(host, [&](const std::string& level) {
        const hostsim::CallResult r = host.call("FIND", args);
        fuzz::expectClean(host, "FIND");
        if (r.status != lix::StatusOk || r.number != expected)
            fuzz::fail("FIND gave " + (r.number ? std::to_string(*r.number) : "no result") + " at level " + level +
                       ", the naive search " + std::to_string(expected) + " (text of " + std::to_string(text.size()) +
                       " bytes, needle of " + std::to_string(needle.size()) + ", start " + std::to_string(start) +
                       (ignoreCase ? ", i" : "") + (utf8 ? ", UTF-8" : "") + ")");
    });
    return 0;
}
