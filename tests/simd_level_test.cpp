// The vector levels: the names the setting "OSENV.KRO_SIMD_LEVEL" takes, the
// cap it sets on the processor's level, and the entries that reach a vector
// kernel (the set scans, COMPGED's table) giving at every level the
// processor runs the answers they give at the portable level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "strings/simd/level.h"
#include "test_support.h"

namespace {

using hostsim::Value;
using lix::simd::Level;
using lixtest::N;
using lixtest::T;

constexpr const char* Setting = "OSENV.KRO_SIMD_LEVEL";

TEST(SimdLevel, SettingNames) {
    const struct {
        std::u16string_view text;
        std::optional<Level> level;
    } cases[] = {
        {u"portable", Level::Portable}, {u"sse2", Level::Sse2},       {u"SSSE3", Level::Ssse3},
        {u"  Avx2  ", Level::Avx2},     {u"avx512", Level::Avx512bw}, {u"", std::nullopt},
        {u"   ", std::nullopt},         {u"avx512bw", std::nullopt},  {u"sse", std::nullopt},
        {u"sse2 x", std::nullopt},      {u"sse22", std::nullopt},     {u"\tsse2", std::nullopt},
        {u"2", std::nullopt},           {u"s\u017Fe2", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lix::simd::LevelNamed(c.text), c.level) << std::string(c.text.begin(), c.text.end());
    }
    for (const Level level : lix::simd::Levels) {
        const std::string_view name = lix::simd::LevelName(level);
        EXPECT_EQ(lix::simd::LevelNamed(std::u16string(name.begin(), name.end())), level) << name;
    }
}

// The levels rise in the order of the enum, each run here only when the
// ones below it are, and the portable one always.
TEST(SimdLevel, ProcessorLevels) {
    EXPECT_TRUE(lix::simd::LevelRuns(Level::Portable));
    EXPECT_LE(lix::simd::ProcessorLevel(), lix::simd::BuiltLevel);
    for (const Level level : lix::simd::Levels) {
        EXPECT_EQ(lix::simd::LevelRuns(level), level <= lix::simd::ProcessorLevel())
            << lix::simd::LevelName(level);
    }
}

using SimdSetting = lixtest::InProcessHost;

TEST_F(SimdSetting, CapsTheProcessorLevel) {
    const Level processor = lix::simd::ProcessorLevel();
    EXPECT_EQ(lix::simd::AllowedLevel(), processor);  // no setting
    for (const Level level : lix::simd::Levels) {
        host.setText(Setting, std::string(lix::simd::LevelName(level)));
        EXPECT_EQ(lix::simd::AllowedLevel(), std::min(processor, level)) << lix::simd::LevelName(level);
    }
    // Values that name no level cap nothing, nor does a text too long to
    // have been read whole.
    const std::vector<std::string> others = {"", "fast", "avx512bw", "sse2" + std::string(80, ' ')};
    for (const std::string& text : others) {
        host.setText(Setting, text);
        EXPECT_EQ(lix::simd::AllowedLevel(), processor) << "'" << text << "'";
    }
    host.setInteger(Setting, 0);
    EXPECT_EQ(lix::simd::AllowedLevel(), processor);
    host.removeSetting(Setting);
    EXPECT_EQ(lix::simd::AllowedLevel(), processor);
}

// ------------------------------------------------------------ entries

// `n` bytes drawn from `alphabet`, with `rare` at `at` (when not negative).
std::string Text(std::mt19937_64& rng, std::size_t n, std::string_view alphabet, std::int64_t at = -1,
                 char rare = 0) {
    std::string s(n, ' ');
    for (char& c : s) c = alphabet[rng() % alphabet.size()];
    if (at >= 0) s[static_cast<std::size_t>(at)] = rare;
    return s;
}

// A copy of s with about one byte in `every` replaced, deleted or doubled.
std::string Edited(std::mt19937_64& rng, const std::string& s, std::string_view alphabet, unsigned every) {
    std::string out;
    for (const char c : s) {
        switch (rng() % every) {
            case 0: out += alphabet[rng() % alphabet.size()]; break;
            case 1: break;
            case 2: out += std::string(2, c); break;
            default: out += c;
        }
    }
    return out;
}

struct LevelCall {
    const char* function;
    std::vector<Value> args;
};

// Calls whose work is long enough to take each vector kernel (the set
// scans look up 48 bytes before they turn to one; COMPGED's rows take one
// from 32 columns) with answers that lie deep in the text.
std::vector<LevelCall> VectorCalls() {
    std::mt19937_64 rng(41);
    const std::string letters = "abcdefgh";
    const std::string far = Text(rng, 3000, letters, 1777, 'z');
    const std::string wordy = Text(rng, 2500, "ab  c,d;e");
    const std::string punctuated = Text(rng, 900, "+-*/.;:", 600, 'q');
    const std::string named = Text(rng, 900, "abcXYZ_09", 700, '#');
    const std::string high = Text(rng, 1200,
                                  "\x80\xE9\xFF"
                                  "abc",
                                  1000, '~');
    const std::string sparse = Text(rng, 4000, "aaaaaaab");
    const std::string mixedCase = Text(rng, 3000, "aAbB", 2500, 'Z') + "zZaA";
    std::vector<LevelCall> calls = {
        {"FINDC", {T(far), T("z")}},
        {"FINDC", {T(far), T("z"), T("b")}},
        {"FINDC", {T(far), T("abcdefgh"), T("k")}},
        {"FINDC", {T(far), T("abcdefgh"), T("kb")}},
        {"FINDC", {T(far), T("Z"), T("i"), N(100)}},
        {"FINDC", {T(far), T("z"), N(-2500)}},
        {"FINDC", {T(high), T("~")}},
        {"FINDC", {T(high), T(""), T("p")}},
        {"COUNTC", {T(far), T("ab")}},
        {"COUNTC", {T(far), T("a")}},  // one byte: the byte count
        {"COUNTC", {T(high), T("\xE9\xFF")}},
        {"COUNTC", {T(high), T("\xE9")}},
        {"COUNTC", {T(wordy), T(""), T("p")}},
        {"COUNTW", {T(wordy)}},
        {"COUNTW", {T(wordy), T(" ,;")}},
        {"COUNTW", {T(wordy), T(" ,;"), T("m")}},
        {"COUNTW", {T(wordy), T("ab"), T("k")}},
        {"FINDW", {T(wordy + " zz " + wordy), T("zz")}},
        {"FINDW", {T(wordy + " zz " + wordy), T("zz"), T(" ,;"), T("b")}},
        {"FIND", {T(sparse + "bbb" + sparse), T("bbb")}},
        {"FIND", {T(mixedCase), T("zz"), T("i")}},
        {"FIND", {T(std::string(3000, 'z') + " zzzzzzzzzzzzzzz "), T(std::string(15, 'z') + " ")}},
        {"FIND", {T(std::string(3000, 'z')), T(std::string(16, 'z') + " "), N(-3000)}},
        {"FIND", {T(mixedCase), T("zZaA"), T("i"), N(-3004)}},
        {"FIND", {T(" zzz" + std::string(3000, 'Z')), T(" ZZZ"), T("i"), N(-3004)}},
        {"FindNameStartChar", {T(punctuated)}},
        {"FindNameChar", {T(punctuated), N(-850)}},
        {"FindNonNameChar", {T(named)}},
        {"FindNonNameStartChar", {T(named), N(-880)}},
    };
    // Q: quoted sections, some left open, among the words.
    std::mt19937_64 quoting(43);
    const std::string quoted = Text(quoting, 3000, "ab  c,d\"e'");
    for (const char* modifiers : {"q", "qb", "qm", "qmb"}) {
        calls.push_back({"COUNTW", {T(quoted), T(" ,"), T(modifiers)}});
    }
    calls.push_back({"FINDW", {T(quoted + " zz"), T("zz"), T(" ,"), T("q")}});
    calls.push_back({"FINDW", {T("zz " + quoted), T("zz"), T(" ,"), T("qb")}});
    // COMPGED: rows of 40 to 600 columns, near and far pairs, with and
    // without a cutoff and case folding.
    const std::string alphabet = "abcd efg.,";
    for (const std::size_t n : {std::size_t{40}, std::size_t{70}, std::size_t{200}, std::size_t{600}}) {
        const std::string a = Text(rng, n, alphabet);
        const std::string near = Edited(rng, a, "abcdABCD .", 9);
        calls.push_back({"COMPGED", {T(a), T(near)}});
        calls.push_back({"COMPGED", {T(a), T(near), T("i")}});
        calls.push_back({"COMPGED", {T(a), T(near), N(static_cast<double>(n) * 40)}});
        calls.push_back({"COMPGED", {T(a), T(Text(rng, n + 5, alphabet)), N(static_cast<double>(n) * 60)}});
    }
    return calls;
}

using SimdLevelEntries = lixtest::ModuleHost;

TEST_F(SimdLevelEntries, EveryLevelGivesThePortableAnswers) {
    const std::vector<LevelCall> calls = VectorCalls();
    host.setText(Setting, "portable");
    std::vector<double> portable;
    for (const LevelCall& c : calls) portable.push_back(number(c.function, c.args));

    std::vector<std::string> levels = {"none"};  // no setting: the processor's own level
    for (const Level level : lix::simd::Levels) {
        if (level != Level::Portable && lix::simd::LevelRuns(level))
            levels.emplace_back(lix::simd::LevelName(level));
    }
    for (const std::string& level : levels) {
        if (level == "none") {
            host.removeSetting(Setting);
        } else {
            host.setText(Setting, level);
        }
        for (std::size_t k = 0; k < calls.size(); ++k) {
            const LevelCall& c = calls[k];
            EXPECT_EQ(number(c.function, c.args), portable[k])
                << "level " << level << ": call " << k << ", " << c.function << " of "
                << (c.args[0].kind == Value::Kind::Text ? c.args[0].bytes.size() : 0) << " bytes";
        }
    }
}

}  // namespace
