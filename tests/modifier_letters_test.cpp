// The modifier letters each function knows: every other byte of a modifier
// list is reported with message 6 (the function, the byte's upper case) and
// otherwise ignored; lower-case letters act as their upper case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "hostsim/substitute_host.h"
#include "test_support.h"

namespace {

using hostsim::CallResult;
using hostsim::IssuedMessage;
using hostsim::Value;
using lixtest::N;
using lixtest::T;

struct Function {
    const char* name;
    std::string_view known;  // upper case; a blank when the function takes it
    std::vector<Value> (*args)(const std::string& modifiers);
};

const Function Functions[] = {
    {"FIND", " IT", [](const std::string& m) { return std::vector<Value>{T("abc"), T("b"), T(m)}; }},
    {"FINDC", " ABCDFGHIKLNOPSTUVWX", [](const std::string& m) { return std::vector<Value>{T("abc"), T("b"), T(m)}; }},
    {"COUNTC", " ACDFGHILNOPSTUVWX", [](const std::string& m) { return std::vector<Value>{T("abc"), T("b"), T(m)}; }},
    {"FINDLEV", "IPSTW", [](const std::string& m) { return std::vector<Value>{T("abc"), T("b"), N(0), T(m)}; }},
    {"COUNTW", " ABCDFGHIKLMNOPQSTUWX", [](const std::string& m) { return std::vector<Value>{T("a b"), T(" "), T(m)}; }},
    {"FINDW", " ABCDEFGHIKLMNOPQRSTUVWX",
     [](const std::string& m) { return std::vector<Value>{T("a b"), T("b"), T(" "), T(m)}; }},
    {"CATQ", " \"'12ABCDHMNQSTX", [](const std::string& m) { return std::vector<Value>{T(m), T("a")}; }},
};

// The unknown-modifier messages of a call, as (function, modifier) pairs.
std::vector<std::pair<std::string, std::int64_t>> unknownModifiers(const CallResult& r) {
    std::vector<std::pair<std::string, std::int64_t>> found;
    for (const IssuedMessage& m : r.messages) {
        if (m.kind != IssuedMessage::Kind::Catalog || m.number != 6 || m.inserts.size() != 2) continue;
        found.emplace_back(std::get<std::string>(m.inserts[0]), std::get<std::int64_t>(m.inserts[1]));
    }
    return found;
}

using ModifierLetters = lixtest::ModuleHost;

TEST_F(ModifierLetters, EachFunctionReportsExactlyTheBytesItDoesNotKnow) {
    for (const Function& f : Functions) {
        for (int byte = 0x20; byte < 0x7F; ++byte) {
            const std::string modifier(1, static_cast<char>(byte));
            const CallResult r = call(f.name, f.args(modifier));
            ASSERT_TRUE(r.error.empty()) << r.error;
            const auto upper = static_cast<char>(std::toupper(byte));
            std::vector<std::pair<std::string, std::int64_t>> expected;
            if (f.known.find(upper) == std::string_view::npos) expected.emplace_back(f.name, upper);
            EXPECT_EQ(unknownModifiers(r), expected) << f.name << " '" << modifier << "'";
        }
    }
}

// The multibyte reader knows one set of letters for every function, whether
// or not the function uses them; it reports the other characters.
class ModifierLettersMultibyte : public lixtest::ModuleHost {
protected:
    ModifierLettersMultibyte() : ModuleHost(lixtest::utf8Session()) {}
};

TEST_F(ModifierLettersMultibyte, TheReaderKnowsOneSetOfLetters) {
    if (!LIX_WITH_ICU) GTEST_SKIP() << "a UTF-8 session needs a host built with ICU";
    constexpr std::string_view known = "ABCDFGHIKLMNOPQSTUVWXER: ";
    for (const char* function : {"FIND", "FINDC", "COUNTC", "COUNTW", "FINDW"}) {
        for (int byte = 0x21; byte < 0x7F; ++byte) {
            const std::string modifier(1, static_cast<char>(byte));
            const Function& f = *std::find_if(std::begin(Functions), std::end(Functions),
                                              [&](const Function& g) { return std::string_view(g.name) == function; });
            std::vector<Value> args = f.args(modifier);
            args[0] = T("\xC3\xA9 " + args[0].bytes);  // multibyte text: the multibyte path
            const CallResult r = call(function, args);
            ASSERT_TRUE(r.error.empty()) << r.error;
            const auto upper = static_cast<char>(std::toupper(byte));
            std::vector<std::pair<std::string, std::int64_t>> expected;
            if (known.find(upper) == std::string_view::npos) expected.emplace_back(function, upper);
            EXPECT_EQ(unknownModifiers(r), expected) << function << " '" << modifier << "'";
        }
    }
}

}  // namespace
