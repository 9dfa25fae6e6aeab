// Writes the entries target's seed inputs: calls taken from the test tables
// and from faults found before, each encoded as the target decodes its input
// (see entries_fuzz.cpp). Run it as `seed_corpus DIRECTORY`; the files are
// named by the hash of their bytes, as libFuzzer names corpus files.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fuzz/entries_input.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/seed_writer.h"
#include "hostsim/substitute_host.h"

namespace {

using hostsim::Value;

struct SeedCall {
    const char* name;
    std::vector<Value> args;
    std::uint8_t siteKind = 'F';  // 'F': a site of its own
    std::int64_t resultLength = 32767;
    bool callForm = false;        // the site's form: 2 instead of 1
    bool nullResult = false;      // no result pointer
    int failure = fuzz::NoFailure;
    bool positiveStatus = true;   // of the failing option-text service
};

struct Seed {
    bool utf8;
    std::vector<SeedCall> calls;
};

Value T(const std::string& s) { return Value::text(s); }
Value N(double x) { return Value::num(x); }
Value Missing() { return Value::missing(); }
Value NullData(std::int64_t maxLength) {
    Value v = Value::text("");
    v.nullData = true;
    v.maxLength = maxLength;
    return v;
}

void number(fuzz::SeedWriter& w, double x) {
    for (std::size_t i = 0; i < std::size(fuzz::EdgeNumbers); ++i) {
        if (std::bit_cast<std::uint64_t>(fuzz::EdgeNumbers[i]) == std::bit_cast<std::uint64_t>(x)) {
            w.inRange<int>(0, 0, 3);
            w.inRange<std::size_t>(i, 0, std::size(fuzz::EdgeNumbers) - 1);
            return;
        }
    }
    if (x >= -40 && x <= 300 && x == static_cast<int>(x) && !std::signbit(x)) {
        w.inRange<int>(1, 0, 3);
        w.inRange<int>(static_cast<int>(x), -40, 300);
        return;
    }
    w.inRange<int>(2, 0, 3);
    w.integral<std::uint64_t>(std::bit_cast<std::uint64_t>(x));
}

void argument(fuzz::SeedWriter& w, const Value& v) {
    switch (v.kind) {
        case Value::Kind::Absent: w.inRange<int>(0, 0, 9); break;
        case Value::Kind::Number: w.inRange<int>(1, 0, 9); number(w, v.number); break;
        case Value::Kind::Text:
            if (v.nullData) {
                w.inRange<int>(4, 0, 9);
                w.inRange<int>(static_cast<int>(v.maxLength), 0, 3);
                break;
            }
            w.inRange<int>(5, 0, 9);
            w.text(v.bytes);
            w.inRange<int>(7, 0, 7);  // as it stands
            break;
    }
}

std::string encode(const Seed& seed) {
    fuzz::SeedWriter w;
    w.boolean(seed.utf8);
    // Site k serves call k when that call asks for a persisting kind or the call form.
    for (int k = 0; k < fuzz::Sites; ++k) {
        const bool used = k < static_cast<int>(seed.calls.size());
        const std::uint8_t kind = used ? seed.calls[k].siteKind : 'F';
        std::size_t index = 0;
        while (fuzz::SiteKinds[index] != kind) ++index;
        w.inRange<std::size_t>(index, 0, std::size(fuzz::SiteKinds) - 1);
        const bool callForm = used && seed.calls[k].callForm;
        w.boolean(!callForm);  // function form
        if (callForm) w.boolean(true);
    }
    w.inRange<int>(static_cast<int>(seed.calls.size()), 1, fuzz::MostCalls);
    for (std::size_t c = 0; c < seed.calls.size(); ++c) {
        const SeedCall& call = seed.calls[c];
        const int slot = lix::SlotNumber(call.name);
        w.inRange<int>(slot, 1, fuzz::Slots);
        // A repeated name at a persisting kind reuses the first call's site.
        int site = -1;
        if (call.callForm && c < static_cast<std::size_t>(fuzz::Sites)) site = static_cast<int>(c);
        for (std::size_t k = 0; site < 0 && k <= c && k < static_cast<std::size_t>(fuzz::Sites); ++k)
            if (call.siteKind != 'F' && seed.calls[k].siteKind == call.siteKind && std::string(seed.calls[k].name) == call.name) {
                site = static_cast<int>(k);
                break;
            }
        w.inRange<int>(site, -1, fuzz::Sites - 1);
        std::size_t length = 0;
        while (fuzz::ResultLengths[length] != call.resultLength) ++length;
        w.inRange<std::size_t>(length, 0, std::size(fuzz::ResultLengths) - 1);
        w.boolean(true);   // growable
        w.boolean(true);   // allocated starts at 0
        w.inRange<int>(1, 0, 7);  // the whole room prepared where an entry takes it
        if (fuzz::mayLackResult(slot)) w.inRange<int>(call.nullResult ? 0 : 1, 0, 5);  // a result pointer
        w.inRange<int>(1, 0, 15);  // with storage
        w.inRange<int>(static_cast<int>(call.args.size()), 0, fuzz::MostArguments);
        for (const Value& v : call.args) argument(w, v);
        w.inRange<int>(call.failure, 0, fuzz::FailureChoices - 1);
        if (call.failure == fuzz::FailOptionText) w.boolean(call.positiveStatus);
    }
    return w.bytes();
}

std::vector<Seed> seeds() {
    const std::string e = "\xC3\xA9";  // é in UTF-8
    // A word of 126 distinct characters (U+0400 to U+047D) and a text that
    // holds all but its last, then U+0500: once a false match.
    auto utf8 = [](char32_t c) {
        return std::string{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    };
    std::string longWord, longText;
    for (char32_t c = 0x400; c <= 0x47D; ++c) longWord += utf8(c);
    for (char32_t c = 0x400; c <= 0x47C; ++c) longText += utf8(c);
    longText += utf8(0x500);
    // FIND where a match tried at any start fails only at the needle's end.
    std::string eRun, needleEndingInE;
    for (int k = 0; k < 140; ++k) eRun += e;
    for (int k = 0; k < 60; ++k) needleEndingInE += "\xC3\x89";  // É
    needleEndingInE += "E";
    // A text and a list of characters below and above U+0100, in both cases.
    std::string mixed, list;
    for (char32_t c = 0x410; c < 0x450; c += 3) mixed += utf8(c) + "a" + e;
    for (char32_t c = 0x400; c < 0x440; c += 2) list += utf8(c);
    list += "A\xC3\x89";  // É
    return {
        // Concatenation, CATQ's numeric delimiter, the number formatter.
        {false, {{"CATQ", {T("D"), N(3), T("a"), N(5), T("b")}}, {"CATQ", {T("D"), N(12345), T("a"), N(7), T("b")}}}},
        {false, {{"CATQ", {T("A"), T("it's 100%")}}, {"CATQ", {T("X"), T("a\x01")}, 'F', 5}}},
        {false, {{"CATX", {T("-"), T("a"), T(" "), T("b")}}, {"CATS", {N(0.00006103515625), N(-1e31), N(1e31)}}}},
        {false, {{"CATT", {T("abc  "), T("d")}, 'H', 2}, {"CATT", {T("abc"), T("d")}, 'H', 2}}},
        {false, {{"CATB", {T(" a "), Missing(), T("b")}}, {"CATM", {T(" a "), T("b")}, 'F', 1}}},
        // Powers of two whose shortest digits are not the nearest rounding.
        {false, {{"CATS", {N(0x1p-24), N(0x1p89)}}, {"CATS", {N(-0x1p-77), N(0x1p-44)}}}},
        // Edit distances.
        {false, {{"COMPLEV", {T("kitten"), T("sitting")}}, {"COMPLEV", {T("kitten"), T("knitting"), N(2)}}}},
        {false, {{"COMPLEV", {T("'My Var'n"), T("MY VAR"), T("N")}}, {"COMPLEV", {T("abcdef"), T("abx"), T(":")}}}},
        {false, {{"COMPLEV", {T("abc"), T("abd"), N(0.5)}}, {"COMPLEV", {T(" abc"), T("abc"), T("L")}}}},
        {false, {{"COMPCOST", {T("swap"), N(5), T("insert"), N(2)}}, {"COMPGED", {T("abc"), T("acb")}}}},
        {false, {{"COMPGED", {T("kitten"), T("sitting"), N(150), T("i")}}, {"COMPCOST", {T("blank"), N(0)}}}},
        // Searches.
        {false, {{"FIND", {T("ababab"), T("AB"), T("i"), N(-3)}}, {"FINDC", {T("a;b,c"), T(",;"), T("b")}}}},
        {false, {{"COUNTC", {T("abc"), T("a"), T("o")}, 'H'}, {"COUNTC", {T("abcab"), T("b")}, 'H'}}},
        {false, {{"FINDC", {T("a1b2"), T(""), T("dk")}}, {"FIND", {T("abc"), T("c"), N(4)}}}},
        {false, {{"FINDLEV", {T("kitten sitting"), T("sitten")}}, {"FINDLEV", {T("the cat sat"), T("cst"), N(1)}}}},
        {false, {{"FindNameChar", {T("ab c")}}, {"FindNonNameStartChar", {T("1ab")}}, {"FindNameStartChar", {T("  _x")}}}},
        // Words.
        {false, {{"COUNTW", {T("a b  c")}}, {"COUNTW", {T("a,b,\"c,d\",e"), T(","), T("q")}}}},
        {false, {{"FINDW", {T("a b c"), T("b"), T(" "), T("e")}}, {"FINDW", {T("b a b"), T("b"), N(-4)}}}},
        {false, {{"FINDW", {T("a,b"), T(",b,"), T(","), T("r")}}, {"COUNTW", {T("a b "), T(" "), T("tm")}, 'H'}}},
        {false, {{"QuotedWordCount", {T("a \"b c\" d")}}, {"QuotedWordScan", {T("a \"b c\" d"), N(2)}}}},
        // Utilities and names.
        {false, {{"NameLiteral", {T("a b")}}, {"FirstChar", {T("xyz")}}, {"CharAtPosition", {T("abc"), N(2)}}}},
        {false, {{"SUBPAD", {T("abc"), N(2), N(5)}}, {"SubstringIndex", {T("abcabc"), T("ca")}}}},
        {false, {{"NameIsValid", {T("abc")}}, {"NameCheckCode", {T("1ab")}}, {"NameCheckCode", {T("'a b'n")}}}},
        // No result pointer, or room without storage.
        {false, {{"CATT", {}, 'F', 32767, false, true}, {"CATX", {T("-"), T("ab"), T("c")}, 'F', 5, true, true}}},
        {false, {{"CATS", {NullData(2), T("a")}, 'F', 32767, true}, {"CATQ", {T(""), T("a")}, 'F', 32767, false, true}}},
        // UTF-8 sessions: start positions, optional arguments and modifiers.
        {true, {{"FINDC", {T(e + e + "a"), T("a"), Missing()}}, {"FINDC", {T(e + e + "a"), T("a"), N(3000000000.0)}}}},
        {true, {{"FIND", {T(e + e + "ab"), T("b"), N(1), N(2)}}, {"FIND", {T(e + e + "ab"), T("a"), T("k")}}}},
        {true, {{"FINDW", {T(e + " a b"), T("a"), T(" "), T("v")}}, {"COUNTC", {T(e + e + "a"), T("a"), T("v"), T("x")}}}},
        {true, {{"FINDW", {T(longText), T(longWord)}}, {"FINDW", {T(longWord), T(longWord)}}}},
        {true, {{"COUNTW", {T(e + " b " + e)}}, {"FINDLEV", {T(e + "x" + e), T("x")}}, {"COUNTC", {T(e + e), T(e), T("o")}, 'H'}}},
        // Modifiers beyond ASCII reported in a UTF-8 session's text.
        {true, {{"FINDC", {T(e + "a"), T("a"), T(e)}}, {"COMPLEV", {T("a"), T("b"), T("x" + e)}}, {"COUNTW", {T("a b"), T(" "), T(e)}}}},
        {true, {{"FIND", {T(eRun), T(needleEndingInE), T("i")}}, {"FIND", {T(eRun), T(needleEndingInE), T("ib")}},
                {"FIND", {T(eRun + "e"), T(needleEndingInE), T("i"), N(-141)}}}},
        {true, {{"COUNTC", {T(mixed), T(list), T("i")}}, {"FINDC", {T(mixed), T(list), T("bk")}},
                {"COUNTC", {T(mixed), T(list + list)}}}},
        // No result pointer where the entries refuse the call.
        {false, {{"CharAtPosition", {T("abc"), N(2)}, 'F', 32767, false, true},
                 {"SUBPAD", {T("abc"), N(2), N(5)}, 'F', 32767, false, true},
                 {"QuotedWordScan", {T("a 'b c'"), N(2)}, 'F', 32767, false, true}}},
        // The host's option-text service failing, with a positive and a negative status.
        {false, {{"NameIsValid", {T("abc")}, 'F', 32767, false, false, fuzz::FailOptionText, true},
                 {"NameCheckCode", {T("Abc")}, 'F', 32767, false, false, fuzz::FailOptionText, false},
                 {"NameCheckCode", {T("9ab")}, 'F', 32767, false, false, fuzz::FailOptionText, true}}},
    };
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: seed_corpus DIRECTORY\n");
        return 2;
    }
    int written = 0;
    for (const Seed& seed : seeds()) {
        const std::string bytes = encode(seed);
        char name[32];
        std::snprintf(name, sizeof name, "seed-%016llx",
                      static_cast<unsigned long long>(std::hash<std::string>{}(bytes)));
        std::ofstream(std::string(argv[1]) + "/" + name, std::ios::binary) << bytes;
        ++written;
    }
    std::printf("%d seeds written\n", written);
    return 0;
}
