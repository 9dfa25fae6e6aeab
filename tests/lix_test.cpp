// The lix command run as a separate process: the loader path end to end, its
// command line, exit statuses and output.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "hostsim/substitute_host.h"
#include "lix_runner.h"

namespace {

using lixtest::LixRun;

// lix with standard error joined to standard output, then `redirect`
// applied to standard output alone, with the terminal's character set
// `locale` (UTF-8 unless said otherwise).
LixRun lix(const std::string& arguments, const std::string& redirect = "", const std::string& locale = "C.UTF-8") {
    lixtest::LixRunOptions options;
    options.redirect = redirect;
    options.locale = locale;
    return lixtest::RunLix(arguments, options);
}

TEST(LixCommand, InfoWalksTheImageAndTheTable) {
    const LixRun run = lix("info");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("KRO_Image_Information="), std::string::npos);
    EXPECT_NE(run.output.find("lixbotra"), std::string::npos);
    for (int slot = 1; slot <= 40; ++slot)
        EXPECT_NE(run.output.find(hostsim::Host::slotName(slot)), std::string::npos) << slot;
    EXPECT_NE(run.output.find("10 ReservedEntry          built"), std::string::npos) << run.output;
}

TEST(LixCommand, EvalJsonOfReservedEntry) {
    const LixRun run = lix("eval --json \"ReservedEntry('it''s', 1)\" \"reservedentry()\"");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output,
              "{\"call\":\"ReservedEntry('it''s', 1)\",\"status\":0,\"status_name\":\"ok\","
              "\"marks\":[],\"messages\":[]}\n"
              "{\"call\":\"reservedentry()\",\"status\":0,\"status_name\":\"ok\","
              "\"marks\":[],\"messages\":[]}\n");
}

TEST(LixCommand, CallFormArgumentsKeepEveryByte) {
    const LixRun run = lix("eval --json --form 2 \"ReservedEntry('0AFF00'x, ., -2.5)\"");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("\"arguments\":[\"\\n\xC3\xBF\\u0000\",null,-2.5]"), std::string::npos)
        << run.output;
}

// The module builds every slot of the table lix walks.
TEST(LixCommand, InfoShowsEverySlotBuilt) {
    const LixRun run = lix("info");
    EXPECT_EQ(run.status, 0) << run.output;
    for (int slot = 1; slot <= 40; ++slot) {
        char line[64];
        std::snprintf(line, sizeof line, "  %2d %-22s built\n", slot, hostsim::Host::slotName(slot));
        EXPECT_NE(run.output.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(run.output.find("not built"), std::string::npos) << run.output;
}

TEST(LixCommand, ExpressionsFromAFile) {
    const std::string path = testing::TempDir() + "lix_expressions.txt";
    {
        std::ofstream file(path);
        file << "# two calls\nReservedEntry()\n\n@s ReservedEntry(1)\n";
    }
    const LixRun run = lix("eval -f \"" + path + "\"");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "ReservedEntry()\n@s ReservedEntry(1)\n");
    std::remove(path.c_str());
}

TEST(LixCommand, RngDrawsFromAFreshStream) {
    EXPECT_EQ(lix("rng MT32 --seed 5489 --op next32 --count 3").output, "3499211612\n581869302\n3890346734\n");
    EXPECT_EQ(lix("rng MT64 --seed 5489 --op next64 --skip 9999 --count 1").output, "9981545732273789042\n");
    EXPECT_EQ(lix("rng mt --seed=5489 --op=next64 --count=1").output, "14514284786278117030\n");
}

// --raw writes the same words as the text output, little-endian, across
// the boundary of the blocks it draws and writes at a time (1 MiB).
TEST(LixCommand, RawOutputIsTheNativeWordsLittleEndian) {
    struct Case {
        const char* method;
        const char* op;
        std::size_t width;
        std::size_t count;
    };
    const Case cases[] = {
        {"PCG64I", "next64", 8, 131072 + 3},
        {"MT32", "next32", 4, 262144 + 1},
        {"FRY2X32", "next32", 4, 5},
    };
    const std::string path = testing::TempDir() + "lix_raw.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const std::string arguments =
            std::string("rng ") + c.method + " --seed 99 --count " + std::to_string(c.count);
        const LixRun raw = lix(arguments + " --raw", ">\"" + path + "\"");
        ASSERT_EQ(raw.status, 0) << raw.output;
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ASSERT_EQ(bytes.size(), c.count * c.width);

        const LixRun text = lix(arguments + " --op " + c.op);
        ASSERT_EQ(text.status, 0) << text.output;
        std::size_t word = 0, start = 0;
        for (std::size_t end; (end = text.output.find('\n', start)) != std::string::npos;
             start = end + 1, ++word) {
            std::uint64_t v = 0;
            for (std::size_t b = c.width; b-- > 0;)
                v = v << 8 | static_cast<unsigned char>(bytes[word * c.width + b]);
            ASSERT_EQ(std::to_string(v), text.output.substr(start, end - start)) << "word " << word;
        }
        EXPECT_EQ(word, c.count);
    }
    std::remove(path.c_str());
}

// Usage errors, exit statuses and help, one case a line. A usage error is
// one line on standard error beginning "lix: " and ends with status 2.
TEST(LixCommand, UsageErrorsExitStatusesAndHelp) {
    struct Case {
        const char* arguments;
        int status;
        const char* shows;  // a piece of the output, or null
    };
    constexpr int Usage = 2;
    const Case cases[] = {
        // Expressions that do not parse; a site serving two functions.
        {"eval \"NOSUCH(1)\"", Usage, "unknown function NOSUCH"},
        {"eval \"COMPLIV('a', 'b')\"", Usage, "did you mean COMPLEV?"},
        {"eval \"ReservedEntry('a)\"", Usage, "unterminated text"},
        {"eval \"ReservedEntry('0A0'x)\"", Usage, "even number of digits"},
        {"eval \"ReservedEntry(1 2)\"", Usage, nullptr},
        {"eval \"ReservedEntry(abc)\"", Usage, "not an argument: abc"},
        {"eval \"ReservedEntry(1) extra\"", Usage, nullptr},
        {"eval --site-kind H \"@s CAT('ab')\" \"@s FINDC('abc', 'b', 'o')\"", Usage, "already serves CAT"},
        // Options and their values.
        {"eval", Usage, "eval needs an expression"},
        {"eval --bogus \"ReservedEntry()\"", Usage, "--bogus"},
        {"eval --site-kind HH \"ReservedEntry()\"", Usage, "--site-kind"},
        {"eval --result-length -1 \"ReservedEntry()\"", Usage, "--result-length"},
        {"eval --result-length=2147483649 \"ReservedEntry()\"", Usage, "--result-length"},
        {"eval --set NOEQUALS \"ReservedEntry()\"", Usage, "NAME=VALUE"},
        {"eval --set-int A=1.5 \"ReservedEntry()\"", Usage, "not an integer"},
        {"eval --encoding ebcdic \"ReservedEntry()\"", Usage, "unknown encoding ebcdic"},
        {"eval --input-encoding ebcdic -f -", Usage, "--input-encoding: unknown encoding ebcdic"},
        {"eval -f \"no such file\"", Usage, "cannot read no such file"},
        {"eval --options", Usage, "--options"},
        {"info extra", Usage, "extra"},
        {"rng", Usage, "rng needs a METHOD"},
        {"rng MT32 --count x", Usage, "--count"},
        {"rng MT32 --count -1", Usage, "--count"},
        {"rng MT32 --skip -3", Usage, "--skip"},
        {"rng MT32 --seed 18446744073709551616", Usage, "--seed"},
        {"rng MT32 --op nothing", Usage, "no operation nothing"},
        {"rng MT32 --raw --op uniform", Usage, "--raw writes integer outputs"},
        {"rng MT32 MT64", Usage, "MT64"},
        {"help COMPLIV", Usage, "did you mean COMPLEV?"},
        {"frobnicate", Usage, nullptr},
        // Exit statuses: 1 when a call ends other than StatusOk, after every
        // call is made and shown; 1 when a stream draws from another method.
        {"eval \"ReservedEntry()\" \"CAT('a', 'b')\"", 0, "CAT('a', 'b') = 'ab'\n"},
        {"eval --result-length 3 \"CAT('abcdef')\" \"CAT('b')\"", 1, "CAT('b') = 'b'\n"},
        {"eval --json --result-length 3 \"CAT('abcdef')\"", 1, "\"status\":120836"},
        {"eval --result-length 2147483648 \"SUBPAD('abc', 1, 5)\" \"CharAtPosition('abc', 2)\" "
         "\"FirstChar('xyz')\"",
         0, "SUBPAD('abc', 1, 5) = 'abc  '\nCharAtPosition('abc', 2) = 'b'\nFirstChar('xyz') = 'x'\n"},
        {"rng NOSUCH --seed 5 --count 1", 1,
         "lix: warning: no method NOSUCH; drawing from MTHYBRID instead (stream status 0x8c7fe80b)"},
        {"rng MT32 --count 1", 0, "lix: drew the seed "},
        // Help.
        {"--version", 0, "lix " LIX_PROJECT_VERSION "\n"},
        {"--help", 0, "Exit status: 0 when every call ended with StatusOk"},
        {"eval --help", 0, "Usage: lix eval [OPTIONS] [EXPR...]"},
        {"info --help", 0, "Usage: lix info"},
        {"rng --help", 0, "--seed-value"},
        {"help --help", 0, "Usage: lix help"},
        {"help", 0, "lix help NAME prints an entry"},
        {"help complev", 0, "## COMPLEV"},
        {"help methods", 0, "TF TF4 THREEFRY THREEFRY4X64"},
        {"rng --list", 0, "MT2002; 2002 32-bit Mersenne Twister"},
        {"help threefry", 0, "THREEFRY selects FRY4X64."},
        {"help rng", 0, "Usage: lix rng"},
        {"", Usage, "usage: lix eval"},
    };
    for (const Case& c : cases) {
        const LixRun run = lix(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
        if (c.shows != nullptr) {
            EXPECT_NE(run.output.find(c.shows), std::string::npos) << c.arguments << "\n" << run.output;
        }
        if (c.status == Usage && *c.arguments != '\0') {
            EXPECT_EQ(run.output.rfind("lix: ", 0), 0u) << c.arguments << "\n" << run.output;
            EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << c.arguments << "\n" << run.output;
        }
    }
}

#if !defined(_WIN32)
TEST(LixCommand, FailedOutputIsAnError) {
    const LixRun run = lix("eval \"CAT('a')\"", ">/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "lix: cannot write the output: No space left on device\n");
}
#endif

// Quoted texts are UTF-8 in a UTF-8 session; positions come back in
// characters, and text results print as text, in JSON too. A result that is
// not well-formed UTF-8 keeps its bytes: in hexadecimal in the human output,
// in result_hex beside the JSON string.
TEST(LixCommand, Utf8Session) {
    const LixRun run = lix("eval --encoding utf-8 \"FINDC('\xC3\xA9\xD0\xB6\xCF\x89', '\xCF\x89')\"");
#if LIX_WITH_ICU
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(") = 3"), std::string::npos) << run.output;

    EXPECT_EQ(
        lix("eval --encoding utf-8 \"CAT('h\xC3\xA9llo', '\xD0\xB6')\" \"CAT('C3'x, 'a')\" \"CAT('0A'x)\"").output,
        "CAT('h\xC3\xA9llo', '\xD0\xB6') = 'h\xC3\xA9llo\xD0\xB6'\n"
        "CAT('C3'x, 'a') = 'C361'x\n"
        "CAT('0A'x) = '0A'x\n");
    EXPECT_EQ(lix("eval --json --encoding utf-8 \"CAT('\xD0\xB6', 'it''s')\" \"CAT('C3'x, 'a')\"").output,
              "{\"call\":\"CAT('\xD0\xB6', 'it''s')\",\"status\":0,\"status_name\":\"ok\","
              "\"result\":\"\xD0\xB6it's\",\"marks\":[],\"messages\":[]}\n"
              "{\"call\":\"CAT('C3'x, 'a')\",\"status\":0,\"status_name\":\"ok\","
              "\"result\":\"\xEF\xBF\xBD"
              "a\",\"result_hex\":\"C361\",\"marks\":[],\"messages\":[]}\n");
#else
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("UTF-8 not supported"), std::string::npos) << run.output;
#endif
}

#if !defined(_WIN32)
// A Latin-1 session on a UTF-8 terminal: typed texts become Latin-1 on the
// way in and UTF-8 on the way out; a character Latin-1 lacks is refused. On
// a Latin-1 terminal the bytes pass as they are.
TEST(LixCommand, Latin1SessionConvertsForTheTerminal) {
    EXPECT_EQ(lix("eval \"CAT('\xC3\xA9', 'E9'x)\" \"FINDC('caf\xC3\xA9', 'E9'x)\"").output,
              "CAT('\xC3\xA9', 'E9'x) = '\xC3\xA9\xC3\xA9'\nFINDC('caf\xC3\xA9', 'E9'x) = 4\n");
    EXPECT_EQ(lix("eval --json \"CAT('\xC3\xA9')\"").output,
              "{\"call\":\"CAT('\xC3\xA9')\",\"status\":0,\"status_name\":\"ok\",\"result\":\"\xC3\xA9\","
              "\"marks\":[],\"messages\":[]}\n");
    const LixRun refused = lix("eval \"CAT('\xD0\xB6')\"");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.output.find("is not a Latin-1 character; use --encoding utf-8"), std::string::npos)
        << refused.output;
    EXPECT_EQ(lix("eval \"CAT('E9'x, 'a')\"", "", "de_DE.ISO-8859-1").output,
              "CAT('E9'x, 'a') = '\xE9"
              "a'\n");
}
#endif

// The lines of a -f file are evaluated one at a time, what one sets (a cost
// table, a site's state) seen by the next. A line that is not a call is
// reported on standard error with its place, the other lines are evaluated,
// and the status is 2; --bail stops there. The answers so far come before
// the report.
TEST(LixCommand, FileLinesOneAtATime) {
    struct Case {
        const char* lines;  // the file
        const char* options;
        int status;
        const char* output;  // standard output and error; {file} stands for the file's path
    };
    const Case cases[] = {
        {"CAT('a')\nNOSUCH(1)\nCAT('b')\n", "", 2,
         "CAT('a') = 'a'\nlix: {file}:2: unknown function NOSUCH (at column 1)\nCAT('b') = 'b'\n"},
        {"CAT('a')\nNOSUCH(1)\nCAT('b')\n", "--bail", 2,
         "CAT('a') = 'a'\nlix: {file}:2: unknown function NOSUCH (at column 1)\n"},
        {"# calls\n\nCAT('a')\r\n  # more\nCAT('b'\nCAT('c')", "", 2,
         "CAT('a') = 'a'\nlix: {file}:5: expected ',' or ')' after argument 1 (at column 8)\nCAT('c') = 'c'\n"},
        // A failed call and a bad line: the bad line decides the status.
        {"CAT('abcdef')\nCAT(\n", "--result-length 3", 2,
         "CAT('abcdef') = 'abc'  [status 120836 invalid_argument]  [marked: 0]\n"
         "  message 744-28: The result of function CAT needs 6 bytes but has room for 3; it was cut.\n"
         "lix: {file}:2: expected an argument (at column 5)\n"},
        {"COMPCOST('swap', 5)\nCOMPGED('abc', 'acb')\n@s COUNTC('aab', 'a', 'o')\n@s COUNTC('aab', 'b')\n"
         "@s CAT('x')\nCAT('y')\n",
         "--site-kind H", 2,
         "COMPCOST('swap', 5)\nCOMPGED('abc', 'acb') = 5\n@s COUNTC('aab', 'a', 'o') = 2\n"
         "@s COUNTC('aab', 'b') = 2\nlix: {file}:5: call site @s already serves COUNTC; give CAT a site of its "
         "own\nCAT('y') = 'y'\n"},
        {"# nothing\n\n", "", 2, "lix: eval needs an expression (or -f FILE)\n"},
#if !defined(_WIN32)
        // Character sets (the terminal's is UTF-8 here): a character Latin-1
        // lacks, a Latin-1 file read as UTF-8 and as what it is.
        {"CAT('a')\nCAT('\xD0\xB6')\nCAT('b')\n", "", 2,
         "CAT('a') = 'a'\nlix: {file}:2: '\xD0\xB6' is not a Latin-1 character; use --encoding utf-8, or give the "
         "bytes as 'hex'x, or say --input-encoding latin1 if the file is Latin-1 (at column 9)\nCAT('b') = 'b'\n"},
        {"CAT('\xE9\xA9\xA9')\n", "", 2,
         "lix: {file}:1: '\xE9\xA9\xA9' is not a Latin-1 character; use --encoding utf-8, or give the bytes as "
         "'hex'x, or say --input-encoding latin1 if the file is Latin-1 (at column 10)\n"},
        {"CAT('\xE9\xA9\xA9')\n", "--input-encoding latin1", 0,
         "CAT('\xC3\xA9\xC2\xA9\xC2\xA9') = '\xC3\xA9\xC2\xA9\xC2\xA9'\n"},
        {"CAT('\xE9\xA9\xA9')\n", "--input-encoding latin1 --json", 0,
         "{\"call\":\"CAT('\xC3\xA9\xC2\xA9\xC2\xA9')\",\"status\":0,\"status_name\":\"ok\","
         "\"result\":\"\xC3\xA9\xC2\xA9\xC2\xA9\",\"marks\":[],\"messages\":[]}\n"},
        {"CAT('\xC3\xA9')\n", "--input-encoding utf-8", 0, "CAT('\xC3\xA9') = '\xC3\xA9'\n"},
        {"CAT('\xC3\xA9')\n", "--input-encoding latin1", 0, "CAT('\xC3\x83\xC2\xA9') = '\xC3\x83\xC2\xA9'\n"},
#endif
    };
    const std::string path = testing::TempDir() + "lix_lines.txt";
    for (const Case& c : cases) {
        {
            std::ofstream file(path, std::ios::binary);
            file << c.lines;
        }
        std::string expected = c.output;
        for (std::size_t at; (at = expected.find("{file}")) != std::string::npos;) expected.replace(at, 6, path);
        const LixRun run = lix(std::string("eval ") + c.options + " -f \"" + path + "\"");
        EXPECT_EQ(run.status, c.status) << c.lines;
        EXPECT_EQ(run.output, expected) << c.lines;
    }
    std::remove(path.c_str());
}

#if !defined(_WIN32)
// A Latin-1 terminal takes a UTF-8 file said to be UTF-8.
TEST(LixCommand, InputEncodingOnALatin1Terminal) {
    const std::string path = testing::TempDir() + "lix_utf8_lines.txt";
    {
        std::ofstream file(path, std::ios::binary);
        file << "CAT('\xC3\xA9', 'E9'x)\n";
    }
    const LixRun run = lix("eval --input-encoding utf-8 -f \"" + path + "\"", "", "de_DE.ISO-8859-1");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "CAT('\xE9', 'E9'x) = '\xE9\xE9'\n");
    std::remove(path.c_str());
}

// Lines sent through a pipe are answered as they come, before the input
// ends; the session carries over from line to line.
TEST(LixCommand, APipeIsAnsweredLineByLine) {
    lixtest::LixRunOptions options;
    options.locale = "C.UTF-8";
    lixtest::LixPipe pipe("eval -f -", options);
    ASSERT_TRUE(pipe.started());
    const struct {
        const char* line;
        const char* answer;
    } exchange[] = {
        {"CAT('a', 'b')\n", "CAT('a', 'b') = 'ab'"},
        {"COMPCOST('swap', 5)\n", "COMPCOST('swap', 5)"},
        {"NOSUCH(1)\n", "lix: stdin:3: unknown function NOSUCH (at column 1)"},
        {"COMPGED('abc', 'acb')\n", "COMPGED('abc', 'acb') = 5"},
    };
    for (const auto& e : exchange) {
        ASSERT_TRUE(pipe.send(e.line)) << e.line;
        EXPECT_EQ(pipe.readLine().value_or("(no answer while the input is open)"), e.answer);
    }
    const LixRun end = pipe.finish();
    EXPECT_EQ(end.status, 2);
    EXPECT_EQ(end.output, "");
}
#endif

// Long calls are echoed with their long texts cut short; JSON keeps the call whole.
TEST(LixCommand, LongInputsAreNotEchoedInFull) {
    const std::string text(300, 'a');
    const LixRun run = lix("eval \"COMPLEV('" + text + "', 'b')\"");
    EXPECT_EQ(run.output, "COMPLEV('aaaaaaaaaaaaaaaaaaaa'...[300 bytes], 'b') = 300\n");
    const LixRun json = lix("eval --json \"COMPLEV('" + text + "', 'b')\"");
    EXPECT_NE(json.output.find("\"call\":\"COMPLEV('" + text + "', 'b')\""), std::string::npos) << json.output;
}

}  // namespace
