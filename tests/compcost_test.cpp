// COMPCOST through the substitute host: the table it leaves in the session,
// the keyword rule, and one message and mark for each kind of wrong argument.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "tests/cost_session.h"

namespace {

using costtest::CostHost;
using hostsim::Value;
namespace cost = lix::cost;

// The value of an entry that no pair has set and that no default fills; the expected tables below
// use it wherever a call leaves an entry unset.
constexpr std::int64_t U = cost::NotSet;
using Table = std::array<std::int64_t, cost::Words>;

// Each test goes through the fixture's compcost and compged calls and reads the session's cost
// table through costTable, which gives null while the session keeps no table.
class Compcost : public CostHost {
protected:
    // Copies all cost::Words entries of the session's table into an array that can be compared
    // whole; with no table it records a failure and returns all zeros.
    Table table() {
        Table t{};
        const std::int64_t* p = costTable();
        EXPECT_NE(p, nullptr);
        if (p != nullptr) std::copy(p, p + cost::Words, t.begin());
        return t;
    }
    // The entry an operation text names, through a successful call giving it
    // cost 7 (the F entries set first, so that none inherits the 7).
    int entryNamedBy(const std::string& text) {
        // Every pair is read in one call, so the text under test is checked only after the three F
        // pairs have been accepted.
        hostsim::CallResult r =
            compcost({Value::text("FINSERT"), Value::num(1), Value::text("FDELETE"), Value::num(2),
                      Value::text("FREPLACE"), Value::num(3), Value::text(text), Value::num(7)});
        // A refused call means the text names no entry, as for "INX" or a lone "D" in the keyword
        // table.
        if (r.status != lix::StatusOk) return -1;
        const Table t = table();
        int found = -1;
        // The search starts at 1 because entry 0, minLengthCost, is derived from the other entries
        // and never named by a keyword.
        for (int w = 1; w < cost::Words; ++w) {
            if (t[w] == 7) {
                EXPECT_EQ(found, -1) << text << " set two entries";
                found = w;
            }
        }
        return found;
    }
};

// Order of words: minLengthCost, INSERT, DELETE, REPLACE, FINSERT, FDELETE,
// FREPLACE, APPEND, TRUNCATE, DOUBLE, SINGLE, SWAP, BLANK, PUNCTUATION, MATCH.
TEST_F(Compcost, FinalTables) {
    struct Case {
        const char* what;
        std::vector<Value> args;
        Table expected;
    };
    // minLengthCost follows the length-changing entries other than a zero BLANK or PUNCTUATION:
    // with APPEND 60 it is min(60, 100, ...) = 60; with TRUNCATE 9, DOUBLE 8 and SINGLE 7 it is 7;
    // BLANK -5 brings it to -5, while BLANK 0 leaves it at 100. REPLACE carries into FREPLACE just
    // as INSERT carries into FINSERT.
    const Case cases[] = {
        {"no arguments", {}, {100, 100, 100, 100, 100, 100, 100, U, U, U, U, U, U, U, 0}},
        {"INSERT alone carries into FINSERT",
         {Value::text("INSERT"), Value::num(50)},
         {50, 50, 100, 100, 50, 100, 100, U, U, U, U, U, U, U, 0}},
        {"a later pair overwrites",
         {Value::text("insert"), Value::num(10), Value::text("INSERT"), Value::num(20)},
         {20, 20, 100, 100, 20, 100, 100, U, U, U, U, U, U, U, 0}},
        {"missing cost: the default",
         {Value::text("MATCH"), Value::missing(), Value::text("REPLACE"), Value::num(30)},
         {100, 100, 100, 30, 100, 100, 30, U, U, U, U, U, U, U, 0}},
        {"a missing cost undoes an earlier pair",
         {Value::text("DELETE"), Value::num(3), Value::text("DELETE"), Value::missing()},
         {100, 100, 100, 100, 100, 100, 100, U, U, U, U, U, U, U, 0}},
        {"BLANK 0 takes no part in minLengthCost",
         {Value::text("BLANK"), Value::num(0)},
         {100, 100, 100, 100, 100, 100, 100, U, U, U, U, U, 0, U, 0}},
        {"PUNCTUATION 0 likewise, -5 does",
         {Value::text("PUNCTUATION"), Value::num(0), Value::text("BLANK"), Value::num(-5)},
         {-5, 100, 100, 100, 100, 100, 100, U, U, U, U, U, -5, 0, 0}},
        {"F entries named themselves keep their own values",
         {Value::text("FINSERT"), Value::num(1), Value::text("FDELETE"), Value::num(2),
          Value::text("FREPLACE"), Value::num(3), Value::text("INSERT"), Value::num(40)},
         {1, 40, 100, 100, 1, 2, 3, U, U, U, U, U, U, U, 0}},
        {"REPLACE, SWAP and MATCH stay out of minLengthCost",
         {Value::text("REPLACE"), Value::num(1), Value::text("SWAP"), Value::num(2),
          Value::text("MATCH"), Value::num(-3), Value::text("APPEND"), Value::num(60)},
         {60, 100, 100, 1, 100, 100, 1, 60, U, U, U, 2, U, U, -3}},
        {"each length-changing operation counts",
         {Value::text("TRUNCATE"), Value::num(9), Value::text("DOUBLE"), Value::num(8),
          Value::text("SINGLE"), Value::num(7)},
         {7, 100, 100, 100, 100, 100, 100, U, 9, 8, 7, U, U, U, 0}},
        {"the extremes",
         {Value::text("INSERT"), Value::num(-2147483647.0), Value::text("DELETE"),
          Value::num(2147483647.0)},
         {-2147483647, -2147483647, 2147483647, 100, -2147483647, 2147483647, 100, U, U, U, U, U,
          U, U, 0}},
    };
    // A good call issues no message and marks no argument, and the whole table is compared, unset
    // entries included.
    for (const Case& c : cases) {
        hostsim::CallResult r = compcost(c.args);
        EXPECT_EQ(r.status, lix::StatusOk) << c.what;
        EXPECT_TRUE(r.messages.empty()) << c.what;
        EXPECT_TRUE(r.marks.empty()) << c.what;
        EXPECT_EQ(table(), c.expected) << c.what;
    }
}

// Each call starts from the reset table, not from the previous call's.
TEST_F(Compcost, EveryCallStartsFromScratch) {
    // SWAP and BLANK have no defaults, so only a leftover from this first call could keep them set
    // after the next one.
    ASSERT_EQ(compcost({Value::text("SWAP"), Value::num(5), Value::text("BLANK"), Value::num(1)}).status,
              lix::StatusOk);
    const std::int64_t* first = costTable();
    ASSERT_EQ(compcost({Value::text("DOUBLE"), Value::num(6)}).status, lix::StatusOk);
    // Each call reuses the block that the session already holds rather than taking a new one.
    EXPECT_EQ(costTable(), first);  // the same block, rewritten
    const Table t = table();
    EXPECT_EQ(t[cost::Swap], U);
    EXPECT_EQ(t[cost::Blank], U);
    EXPECT_EQ(t[cost::Double], 6);
}

// The cases show the keyword rule: blanks anywhere and one or two trailing = are ignored ("I N S",
// "INSERT=="); a prefix must be unique, so "D", "S" and "F" alone name nothing, while "DE", "SW",
// "SI" and "FI" do; letters after a whole keyword are allowed ("INSERTION", "DELETEX"), but
// letters after a partial one are not ("INX", "DX").
TEST_F(Compcost, KeywordsAndAbbreviations) {
    struct Case {
        const char* text;
        int entry;  // -1: names nothing (message 39)
    };
    const Case cases[] = {
        {"I", cost::Insert},          {"ins", cost::Insert},        {"I N S", cost::Insert},
        {"INSERTION", cost::Insert},  {"INSERT=", cost::Insert},    {" insert = ", cost::Insert},
        {"  Insert", cost::Insert},   {"DE", cost::Delete},         {"DELETEX", cost::Delete},
        {"DO", cost::Double},         {"double", cost::Double},     {"FR", cost::FReplace},
        {"FI", cost::FInsert},        {"fd", cost::FDelete},        {"f insert", cost::FInsert},
        {"SW", cost::Swap},           {"si", cost::Single},         {"A", cost::Append},
        {"T", cost::Truncate},        {"B", cost::Blank},           {"P", cost::Punctuation},
        {"M", cost::Match},           {"R", cost::Replace},         {"REPLACEMENT", cost::Replace},
        {"match=", cost::Match},      {"INX", -1},                  {"D", -1},
        {"S", -1},                    {"F", -1},                    {"d=", -1},
        {"X", -1},                    {"=", -1},                    {"DX", -1},
        {"SX", -1},                   {"FX", -1},                   {"1NSERT", -1},
        {"INSERT==", cost::Insert},             {"IN-SERT", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(entryNamedBy(c.text), c.entry) << "'" << c.text << "'";
    }
}

// The insert of a catalog message as a test reads it.
std::string textInsert(const hostsim::IssuedMessage& m, std::size_t k) {
    // Each insert helper returns a sentinel when the insert is of another type, so a wrong type
    // shows as a mismatch in the value rather than as a crash.
    const auto* s = std::get_if<std::string>(&m.inserts.at(k));
    return s != nullptr ? *s : "<not a text>";
}
std::int64_t intInsert(const hostsim::IssuedMessage& m, std::size_t k) {
    const auto* i = std::get_if<std::int64_t>(&m.inserts.at(k));
    return i != nullptr ? *i : -999;
}
double doubleInsert(const hostsim::IssuedMessage& m, std::size_t k) {
    const auto* d = std::get_if<double>(&m.inserts.at(k));
    return d != nullptr ? *d : -999.5;
}

// One wrong argument: exactly one catalog message, that argument marked,
// 120836, and the table left invalid.
TEST_F(Compcost, WrongArguments) {
    // An empty text whose data pointer is null: it gives message 32, as an absent argument does,
    // while a plain empty text gives 33.
    Value noData = Value::text("");
    noData.nullData = true;
    struct Case {
        const char* what;
        std::vector<Value> args;
        std::int64_t message;
        int marked;  // 0-based; -1 for none
    };
    // The cost range is -2147483647 to 2147483647, so -2147483648 is refused although -2147483647
    // is accepted in FinalTables; marked indexes are 0-based, so the 3 of that case is the second
    // pair's cost.
    const Case cases[] = {
        {"odd count", {Value::text("INSERT"), Value::num(1), Value::text("DELETE")}, 9, -1},
        {"numeric operation", {Value::num(12.5), Value::num(1)}, 1, 0},
        {"no text", {noData, Value::num(1)}, 32, 0},
        {"empty text", {Value::text(""), Value::num(1)}, 33, 0},
        {"absent operation", {Value::absent(), Value::num(1)}, 32, 0},
        {"blanks only", {Value::text("   "), Value::num(1)}, 34, 0},
        {"unknown keyword", {Value::text(" inx= "), Value::num(1)}, 39, 0},
        {"a lone =", {Value::text("="), Value::num(1)}, 39, 0},
        {"character cost", {Value::text("SWAP"), Value::text("ten ")}, 2, 1},
        {"fractional cost", {Value::text("REPLACE"), Value::num(2.5)}, 3, 1},
        {"cost too high", {Value::text("REPLACE"), Value::num(3000000000.0)}, 3, 1},
        {"cost too low", {Value::text("REPLACE"), Value::num(-3000000000.0)}, 3, 1},
        {"just below the least",
         {Value::text("INSERT"), Value::num(1), Value::text("REPLACE"), Value::num(-2147483648.0)},
         3, 3},
        {"infinite cost", {Value::text("REPLACE"), Value::num(std::numeric_limits<double>::infinity())}, -1, -1},
        {"second pair's operation", {Value::text("INSERT"), Value::num(1), Value::num(3), Value::num(1)},
         1, 2},
    };
    for (const Case& c : cases) {
        hostsim::CallResult r = compcost(c.args);
        if (c.message < 0) {
            // An infinity has all exponent bits set: it counts as missing.
            EXPECT_EQ(r.status, lix::StatusOk) << c.what;
            continue;
        }
        EXPECT_EQ(r.status, lix::StatusInvalidArgument) << c.what;
        ASSERT_FALSE(r.messages.empty()) << c.what;
        EXPECT_EQ(r.messages[0].kind, hostsim::IssuedMessage::Kind::Catalog) << c.what;
        // Every message from a wrong argument comes from catalog 744; only its number tells which
        // kind it was.
        EXPECT_EQ(r.messages[0].catalog, 744) << c.what;
        EXPECT_EQ(r.messages[0].number, c.message) << c.what;
        // Message 1 alone is followed by the diagnostic of the argument's type.
        EXPECT_EQ(r.messages.size(), c.message == 1 ? 2u : 1u) << c.what;
        EXPECT_EQ(r.marks, c.marked < 0 ? std::vector<int>{} : std::vector<int>{c.marked}) << c.what;
        ASSERT_NE(costTable(), nullptr);
        // An unset minLengthCost is the sign of an invalid table, whatever the other entries hold.
        EXPECT_EQ(costTable()[cost::minLengthCost], U) << c.what;
    }
}

// For message 1 the inserts are the function's name, the 1-based argument number and the numeric
// value that was given where a text belongs.
TEST_F(Compcost, MessageInserts) {
    hostsim::CallResult r = compcost({Value::num(12.5), Value::num(1)});
    ASSERT_EQ(r.messages.size(), 2u);
    EXPECT_EQ(textInsert(r.messages[0], 0), "COMPCOST");
    EXPECT_EQ(intInsert(r.messages[0], 1), 1);
    EXPECT_EQ(doubleInsert(r.messages[0], 2), 12.5);
    EXPECT_EQ(r.messages[1].kind, hostsim::IssuedMessage::Kind::Diagnostic);
    EXPECT_EQ(r.messages[1].severity, 3);
    EXPECT_EQ(r.messages[1].text, "Argument type=1");

    // A character cost in the fourth argument: the argument number comes first, and the text
    // follows as the caller gave it, blanks included.
    r = compcost({Value::text("INSERT"), Value::num(1), Value::text("SWAP"), Value::text("ten ")});
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(textInsert(r.messages[0], 0), "COMPCOST");
    EXPECT_EQ(intInsert(r.messages[0], 1), 4);
    EXPECT_EQ(intInsert(r.messages[0], 2), 4);
    EXPECT_EQ(textInsert(r.messages[0], 3), "ten ");

    // A cost out of range gives its argument number, then the least and the greatest allowed cost,
    // then the value that was given.
    r = compcost({Value::text("REPLACE"), Value::num(-3e9)});
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(intInsert(r.messages[0], 1), 2);
    EXPECT_EQ(intInsert(r.messages[0], 2), -2147483647);
    EXPECT_EQ(intInsert(r.messages[0], 3), 2147483647);
    EXPECT_EQ(doubleInsert(r.messages[0], 4), -3e9);

    // Here the fifth argument names nothing, and its text is reported after the blanks and the =
    // have been dropped from it.
    r = compcost({Value::text("A"), Value::num(1), Value::text("B"), Value::num(1),
                  Value::text("  bogus = "), Value::num(1)});
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(intInsert(r.messages[0], 0), 5);
    EXPECT_EQ(intInsert(r.messages[0], 1), 6);
    EXPECT_EQ(textInsert(r.messages[0], 2), "bogus ");  // as prepared: one = dropped

    r = compcost({Value::text("INSERT"), Value::num(1), Value::text("DELETE")});
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(textInsert(r.messages[0], 0), "COMPCOST");
    // For an odd count, insert 1 is the number of arguments given, here 3.
    EXPECT_EQ(intInsert(r.messages[0], 1), 3);

    for (const auto& [args, number] :
         std::vector<std::pair<std::vector<Value>, std::int64_t>>{
             {{Value::text(""), Value::num(1)}, 33}, {{Value::text("  "), Value::num(1)}, 34}}) {
        r = compcost(args);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0].number, number);
        EXPECT_EQ(textInsert(r.messages[0], 0), "COMPCOST");
        EXPECT_EQ(intInsert(r.messages[0], 1), 1);
    }
}

// A failure stops the reading: what was set before it stays, the entry of a
// pair whose cost is wrong is already unset, and later pairs are not read.
TEST_F(Compcost, FailureKeepsWhatWasReadAndStops) {
    // The second INSERT pair's cost of 0.5 stops the reading at 0-based argument 5, so the
    // "nonsense" pair is never checked and no message 39 appears.
    hostsim::CallResult r = compcost({Value::text("SWAP"), Value::num(5), Value::text("INSERT"),
                                      Value::num(9), Value::text("INSERT"), Value::num(0.5),
                                      Value::text("nonsense"), Value::num(1)});
    EXPECT_EQ(r.status, lix::StatusInvalidArgument);
    EXPECT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.marks, std::vector<int>{5});
    const Table t = table();
    // Only SWAP's 5 and MATCH's 0 remain: INSERT's earlier 9 is unset again, and the defaults of
    // 100 are never filled in after a failure.
    EXPECT_EQ(t, (Table{U, U, U, U, U, U, U, U, U, U, U, 5, U, U, 0}));
}

// A site of kind 'x' in the call form re-encodes once for each accepted call; the counter shows
// whether that step ran.
TEST_F(Compcost, ReencodesAtReencodingCallSites) {
    hostsim::CallSite site;
    site.kind = 'x';
    site.form = lix::Form::Call;
    const int before = host.reencodeCalls();
    EXPECT_EQ(compcost({Value::text("INSERT"), Value::num(3)}, &site).status, lix::StatusOk);
    EXPECT_EQ(host.reencodeCalls(), before + 1);
    // An odd count is refused before anything is re-encoded.
    EXPECT_EQ(compcost({Value::text("INSERT")}, &site).status, lix::StatusInvalidArgument);
    EXPECT_EQ(host.reencodeCalls(), before + 1);
    // The function form is not re-encoded.
    site.form = lix::Form::Function;
    EXPECT_EQ(compcost({Value::text("INSERT"), Value::num(3)}, &site).status, lix::StatusOk);
    EXPECT_EQ(host.reencodeCalls(), before + 1);
}

// The table comes from the call context's pool; when it cannot, the session
// keeps no table and COMPGED goes on with the default costs.
TEST_F(Compcost, TableAllocationFails) {
    // The context is made first so that the single failure set below falls on the table's own
    // allocation and not on the session context, whose failure would be fatal.
    ASSERT_EQ(compged({Value::text("a"), Value::text("b")}).status, lix::StatusOk);  // makes the context
    ASSERT_NE(session(), nullptr);
    // Only the first allocation after this point fails; the later calls in this test allocate
    // normally.
    host.failAllocation(1);
    hostsim::CallResult r = compcost({Value::text("MATCH"), Value::num(5)});
    EXPECT_EQ(r.status, lix::StatusNoMemory);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(costTable(), nullptr);
    r = compged({Value::text("abc"), Value::text("abc")});
    EXPECT_EQ(r.status, lix::StatusOk);
    EXPECT_EQ(r.number, 0.0);
    ASSERT_EQ(compcost({Value::text("MATCH"), Value::num(5)}).status, lix::StatusOk);
    // 120 bytes hold the 15 entries of the table at 8 bytes each.
    EXPECT_EQ(host.blockSize(costTable()), 120);
}

// The first call of a session makes the SessionContext; when it cannot be
// made, the host's fatal error 1016 ends the call.
TEST_F(Compcost, SessionContextOnFirstUse) {
    // Both functions make the context on first use, and with allocation 1 failing each ends with
    // fatal error 1016 rather than a status.
    const std::vector<Value> args[] = {{Value::text("MATCH"), Value::num(1)},
                                       {Value::text("MATCH"), Value::text("MATCHES")}};
    for (int k = 0; k < 2; ++k) {
        const char* name = k == 0 ? "COMPCOST" : "COMPGED";
        host.resetSession();
        ASSERT_EQ(session(), nullptr);
        // The reset session has no context, so this first allocation is the context itself.
        host.failAllocation(1);
        hostsim::CallResult r = host.call(name, args[k]);
        EXPECT_TRUE(r.fatal) << name;
        EXPECT_EQ(r.fatalCode, lix::FatalNoSessionContext) << name;
        host.clearAllocationFailures();
        r = host.call(name, args[k]);
        EXPECT_EQ(r.status, lix::StatusOk) << name;
        EXPECT_NE(session(), nullptr) << name;
    }
    EXPECT_EQ(costTable(), nullptr);  // COMPGED reads the table, it never makes one
}

}  // namespace
