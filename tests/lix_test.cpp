// The lix command run as a separate process: the loader path end to end.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "hostsim/host.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace {

struct LixRun {
    int status;
    std::string output;  // standard output and standard error together
};

// Runs lix with arguments already quoted for the shell.
LixRun lix(const std::string& arguments) {
    const std::string command = std::string("\"") + LIX_TOOL_PATH + "\" " + arguments + " 2>&1";
#if defined(_WIN32)
    // cmd takes off the outer quotes of a command line that starts with one.
    FILE* pipe = _popen(("\"" + command + "\"").c_str(), "r");
#else
    FILE* pipe = popen(command.c_str(), "r");
#endif
    LixRun run{-1, {}};
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
#if defined(_WIN32)
    run.status = _pclose(pipe);
#else
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return run;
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
    // An unknown method falls back to the default one and says so on the error stream.
    const LixRun fallback = lix("rng NOSUCH --seed 5 --count 1");
    EXPECT_EQ(fallback.status, 0);
    EXPECT_NE(fallback.output.find("0x8c7fe80b"), std::string::npos) << fallback.output;
}

// Quoted texts are UTF-8 in a UTF-8 session; positions come back in characters.
TEST(LixCommand, Utf8Session) {
    const LixRun run = lix("eval --encoding utf-8 \"FINDC('\xC3\xA9\xD0\xB6\xCF\x89', '\xCF\x89')\"");
#if LIX_WITH_ICU
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find(") = 3"), std::string::npos) << run.output;
#else
    EXPECT_NE(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("UTF-8 not supported"), std::string::npos) << run.output;
#endif
}

TEST(LixCommand, BadInputIsOneLineAndExitStatus2) {
    const char* cases[] = {
        "eval \"NOSUCH(1)\"",
        "eval \"ReservedEntry('a)\"",
        "eval \"ReservedEntry('0A0'x)\"",
        "eval \"ReservedEntry(1 2)\"",
        "eval \"ReservedEntry(abc)\"",
        "eval \"ReservedEntry(1) extra\"",
        "eval",
        "eval --bogus \"ReservedEntry()\"",
        "eval --site-kind HH \"ReservedEntry()\"",
        "eval --result-length -1 \"ReservedEntry()\"",
        "eval --set NOEQUALS \"ReservedEntry()\"",
        "eval --set-int A=1.5 \"ReservedEntry()\"",
        "eval --encoding ebcdic \"ReservedEntry()\"",
        "eval --options",
        "eval --site-kind H \"@s CAT('ab')\" \"@s FINDC('abc', 'b', 'o')\"",  // one site, two functions
        "rng",
        "rng MT32 --count x",
        "rng MT32 --op nothing",
        "rng MT32 --raw --op uniform",
        "frobnicate",
    };
    for (const char* arguments : cases) {
        const LixRun run = lix(arguments);
        EXPECT_EQ(run.status, 2) << arguments << "\n" << run.output;
        EXPECT_EQ(run.output.rfind("lix: ", 0), 0u) << arguments << "\n" << run.output;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << arguments << "\n" << run.output;
    }
}

}  // namespace
