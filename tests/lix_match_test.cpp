// lix match run as a separate process: its files, options, output forms,
// exit statuses and complaints. (That its scores are the entries' answers
// is shown in match_test.cpp.)
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "lix_runner.h"

namespace {

using lixtest::LixRun;

LixRun lix(const std::string& arguments) {
    lixtest::LixRunOptions options;
    options.locale = "C.UTF-8";
    return lixtest::RunLix(arguments, options);
}

// Two files of lines in the test's temporary folder, removed at the end.
class LixMatch : public testing::Test {
protected:
    void SetUp() override {
        // Named after the test: ctest runs the tests of this fixture at once.
        const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
        queries = testing::TempDir() + "lix_match_queries_" + test + ".txt";
        choices = testing::TempDir() + "lix_match_choices_" + test + ".txt";
        write(queries, "kitten\nJon Smith\n");
        write(choices, "sitting\nknitting\nJohn Smith\r\nJONES");  // a CR LF, and no last line end
    }
    void TearDown() override {
        std::remove(queries.c_str());
        std::remove(choices.c_str());
    }
    static void write(const std::string& path, const std::string& text) {
        std::ofstream file(path, std::ios::binary);
        file << text;
    }
    std::string files() const { return " \"" + queries + "\" \"" + choices + "\""; }

    std::string queries;
    std::string choices;
};

TEST_F(LixMatch, KeptPairs) {
    struct Case { std::string options; std::string expected; };
    const Case cases[] = {
        // The best two a query, ties in choice order (knitting and JONES both score 7).
        {"-k 2",
         "1\t1\t3\tkitten\tsitting\n1\t2\t3\tkitten\tknitting\n"
         "2\t3\t1\tJon Smith\tJohn Smith\n2\t2\t7\tJon Smith\tknitting\n"},
        // Below the cutoff only; the scores COMPLEV gives with it.
        {"--cutoff 4", "1\t1\t3\tkitten\tsitting\n1\t2\t3\tkitten\tknitting\n2\t3\t1\tJon Smith\tJohn Smith\n"},
        {"-c 3 -m i", "2\t3\t1\tJon Smith\tJohn Smith\n"},
        // Case folded, the best one: JONES comes nearer with I.
        {"-k 1 -m I -w 3", "1\t1\t3\tkitten\tsitting\n2\t3\t1\tJon Smith\tJohn Smith\n"},
        // Without vector kernels, the same.
        {"-k 1 --set OSENV.KRO_SIMD_LEVEL=portable", "1\t1\t3\tkitten\tsitting\n2\t3\t1\tJon Smith\tJohn Smith\n"},
        // COMPGED under a table COMPCOST made: MATCH 5 a byte kept.
        {"--scorer compged --cost match=5 -c 300", "2\t3\t145\tJon Smith\tJohn Smith\n"},
        {"--json -k 1 -c 2",
         "{\"query\":2,\"choice\":3,\"score\":1,\"query_text\":\"Jon Smith\",\"choice_text\":\"John Smith\"}\n"},
    };
    for (const Case& c : cases) {
        const LixRun run = lix("match " + c.options + files());
        EXPECT_EQ(run.status, 0) << c.options << "\n" << run.output;
        EXPECT_EQ(run.output, c.expected) << c.options;
    }
}

TEST_F(LixMatch, QueriesFromStandardInputAndEveryLineCounts) {
    // The blank line is an empty query: every choice scores its own length.
    const LixRun run = lix("match -k 1 - \"" + choices + "\" < \"" + queries + "\"");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "1\t1\t3\tkitten\tsitting\n2\t3\t1\tJon Smith\tJohn Smith\n");
    write(queries, "\nkitten\n");
    EXPECT_EQ(lix("match -k 1" + files()).output, "1\t4\t5\t\tJONES\n2\t1\t3\tkitten\tsitting\n");
}

TEST_F(LixMatch, RefusalsAndWarnings) {
    struct Case { std::string options; int status; std::string says; };
    const Case cases[] = {
        {"-c 2.5" + files(), 2, "lix: match: the cutoff is not a whole number from 1\n"},
        {"-c 0" + files(), 2, "lix: match: the cutoff is not a whole number from 1\n"},
        {"--cost insert=5" + files(), 2, "lix: --cost sets COMPGED's costs: say --scorer compged\n"},
        {"--scorer compged --cost insert" + files(), 1, "lix: --cost insert: say OPERATION=COST, e.g. --cost insert=50\n"},
        {"--scorer compged --cost frobnicate=1" + files(), 1, "lix: COMPCOST refused the costs (invalid_argument)"},
        {"--scorer levenshtein" + files(), 2, "lix: --scorer: levenshtein not in {complev,compged}"},
        {"no-such-file \"" + queries + "\"", 2, "lix: cannot open no-such-file\n"},
        {"- -" , 2, "lix: match reads at most one of its files from standard input\n"},
        // An unknown modifier letter is ignored, as the function ignores it, after a warning.
        {"-k 1 -c 2 -m xi" + files(), 0,
         "lix: warning: the modifier X is not valid in COMPLEV; it is ignored, as the function ignores it\n"
         "2\t3\t1\tJon Smith\tJohn Smith\n"},
    };
    for (const Case& c : cases) {
        const LixRun run = lix("match " + c.options);
        EXPECT_EQ(run.status, c.status) << c.options << "\n" << run.output;
        EXPECT_EQ(run.output.substr(0, c.says.size()), c.says) << c.options << "\n" << run.output;
    }
}

TEST(LixMatchHelp, DescribedInTheHelp) {
    const LixRun usage = lix("--help");
    EXPECT_NE(usage.output.find("match"), std::string::npos) << usage.output;
    const LixRun help = lix("help match");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--scorer", "--cutoff", "--modifiers", "--best", "--workers", "--cost", "--json"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
}

}  // namespace
