// COUNTW and FINDW against a plain splitter: a text over a small alphabet, a
// delimiter list, and for FINDW a word without delimiters. COUNTW counts the
// maximal runs of non-delimiters; FINDW finds the first whole-word
// occurrence (1-based), 0 when there is none. Both run at every vector level
// the processor runs. Any difference aborts.
#include <array>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    hostsim::Host& host = fuzz::hostFor(hostsim::Encoding::Latin1);
    static const char* const alphabets[] = {"ab ", "ab ,", "abc,; ", "a b\xE9\xFF,", "a"};
    const std::string alphabet = alphabets[in.ConsumeIntegralInRange<std::size_t>(0, std::size(alphabets) - 1)];
    std::string list = fuzz::over(alphabet, in.ConsumeRandomLengthString(4));
    if (list.empty()) list = " ";
    std::array<bool, 256> delimiter{};
    for (unsigned char c : list) delimiter[c] = true;
    const std::string text = fuzz::over(alphabet, in.ConsumeRandomLengthString(3000));
    std::string word;
    for (unsigned char c : fuzz::over(alphabet, in.ConsumeRandomLengthString(12)))
        if (!delimiter[c]) word.push_back(static_cast<char>(c));

    // COUNTW
    double words = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!delimiter[static_cast<unsigned char>(text[i])] && (i == 0 || delimiter[static_cast<unsigned char>(text[i - 1])]))
            ++words;

    // FINDW
    double at = 0;
    const std::size_t n = word.size();
    for (std::size_t p = 0; n > 0 && p + n <= text.size(); ++p) {
        const bool starts = p == 0 || delimiter[static_cast<unsigned char>(text[p - 1])];
        const bool ends = p + n == text.size() || delimiter[static_cast<unsigned char>(text[p + n])];
        if (starts && ends && text.compare(p, n, word) == 0) {
            at = static_cast<double>(p + 1);
            break;
        }
    }
    fuzz::atEachLevel(host, [&](const std::string& level) {
        const hostsim::CallResult count = host.call("COUNTW", {hostsim::Value::text(text), hostsim::Value::text(list)});
        fuzz::expectClean(host, "COUNTW");
        if (count.status != lix::StatusOk || count.number != words)
            fuzz::fail("COUNTW gave " + (count.number ? std::to_string(*count.number) : "no result") + " at level " +
                       level + ", the splitter " + std::to_string(words) + " (text of " + std::to_string(text.size()) +
                       " bytes, list '" + list + "')");
        const hostsim::CallResult found =
            host.call("FINDW", {hostsim::Value::text(text), hostsim::Value::text(word), hostsim::Value::text(list)});
        fuzz::expectClean(host, "FINDW");
        if (found.status != lix::StatusOk || found.number != at)
            fuzz::fail("FINDW gave " + (found.number ? std::to_string(*found.number) : "no result") + " at level " +
                       level + ", the splitter " + std::to_string(at) + " (word '" + word + "', list '" + list + "')");
    });
    return 0;
}
