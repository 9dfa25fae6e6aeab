// COMPLEV against the textbook distance: two texts (the second often a few
// edits away from the first, so the banded and bit-parallel kernels see near
// pairs of every length), with or without a cutoff and case folding. Any
// difference aborts the run.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "tests/reference/levenshtein.h"

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Bytes narrowed to a small alphabet, so that texts share much.
std::string narrowed(std::string s, int alphabet) {
    if (alphabet < 256)
        for (char& c : s) c = static_cast<char>('a' + static_cast<unsigned char>(c) % alphabet);
    return s;
}

std::string nearby(FuzzedDataProvider& in, std::string s) {
    for (int edits = in.ConsumeIntegralInRange<int>(0, 8); edits > 0; --edits) {
        const std::size_t at = s.empty() ? 0 : in.ConsumeIntegralInRange<std::size_t>(0, s.size() - 1);
        const char c = static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
        switch (in.ConsumeIntegralInRange<int>(0, 2)) {
            case 0: s.insert(s.begin() + static_cast<std::ptrdiff_t>(at), c); break;
            case 1: if (!s.empty()) s.erase(at, 1); break;
            default: if (!s.empty()) s[at] = c; break;
        }
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    hostsim::Host& host = fuzz::hostFor(hostsim::Encoding::Latin1);
    const int alphabet = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(1, 6) : 256;
    const bool ignoreCase = in.ConsumeBool();
    int cutoff = 999999;
    std::vector<hostsim::Value> extra;
    if (in.ConsumeBool()) {
        cutoff = in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(1, 70) : in.ConsumeIntegralInRange<int>(1, 999999);
        extra.push_back(hostsim::Value::num(cutoff));
    }
    if (ignoreCase) extra.push_back(hostsim::Value::text("i"));
    const std::string a = narrowed(in.ConsumeRandomLengthString(1200), alphabet);
    const std::string b = in.ConsumeBool() ? nearby(in, a) : narrowed(in.ConsumeRandomLengthString(1200), alphabet);

    std::vector<hostsim::Value> args{hostsim::Value::text(a), hostsim::Value::text(b)};
    args.insert(args.end(), extra.begin(), extra.end());
    const hostsim::CallResult r = host.call("COMPLEV", args);
    fuzz::expectClean(host, "COMPLEV");

    const auto* upper = static_cast<const std::uint8_t*>(host.vector()[lix::HostVectorWord::UppercaseMap]);
    const int expected = std::min(reference::levenshtein(trimmed(a), trimmed(b), ignoreCase ? upper : nullptr), cutoff);
    if (r.status != lix::StatusOk || !r.number || *r.number != expected)
        fuzz::fail("COMPLEV gave " + (r.number ? std::to_string(*r.number) : "no result") + " status " +
                   std::to_string(r.status) + ", the textbook distance is " + std::to_string(expected) +
                   " (lengths " + std::to_string(a.size()) + ", " + std::to_string(b.size()) + ", cutoff " +
                   std::to_string(cutoff) + ")");
    return 0;
}
