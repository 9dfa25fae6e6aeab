// FIND against a naive search: texts over small alphabets (periodic ones
// included, the worst case of a substring search), case folding, and start
// positions forward and backward, at every vector level the processor runs
// (the case-blind search scans for a rare byte's set). Any difference aborts.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"

namespace {

std::string repeated(std::string unit, std::size_t times) {
    std::string s;
    for (std::size_t i = 0; i < times; ++i) s += unit;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    hostsim::Host& host = fuzz::hostFor(hostsim::Encoding::Latin1);
    static const char* const alphabets[] = {"a", "ab", "aA", "abc", "aAbB", "\x01\xFF"};
    const std::string alphabet = alphabets[in.ConsumeIntegralInRange<std::size_t>(0, std::size(alphabets) - 1)];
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

    std::vector<hostsim::Value> args{hostsim::Value::text(text), hostsim::Value::text(needle)};
    if (ignoreCase) args.push_back(hostsim::Value::text("i"));
    if (withStart) args.push_back(hostsim::Value::num(start));
    // The region and direction of the start position, then the leftmost or
    // rightmost hit inside it.
    const auto* upper = static_cast<const std::uint8_t*>(host.vector()[lix::HostVectorWord::UppercaseMap]);
    auto same = [&](char x, char y) {
        const auto a = static_cast<std::uint8_t>(x), b = static_cast<std::uint8_t>(y);
        return ignoreCase ? upper[a] == upper[b] : a == b;
    };
    const long length = static_cast<long>(text.size());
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
    const long n = static_cast<long>(needle.size());
    if (!outside && n > 0) {
        auto hitAt = [&](long p) {
            for (long k = 0; k < n; ++k)
                if (!same(text[static_cast<std::size_t>(p + k)], needle[static_cast<std::size_t>(k)])) return false;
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
                       (ignoreCase ? ", i" : "") + ")");
    });
    return 0;
}
