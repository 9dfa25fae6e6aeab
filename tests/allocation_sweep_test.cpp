// Allocation failures, every one in turn. For each call in the table the
// substitute host fails the 1st, 2nd, ... counted allocation (host pool
// allocations and reallocations, ScratchPool requests), once and from then
// on, until the call no longer reaches the failing one. Each failing call
// must end cleanly: StatusNoMemory with nothing written (or the host's fatal
// error 1016 when the session context could not be made; or, for a call that
// takes storage only to be fast, its usual answer), no damaged guard,
// scratch released to its mark; and the same call made again without
// failures must give the answer of a fresh host.
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hostsim/binding.h"
#include "hostsim/substitute_host.h"
#include "test_support.h"

namespace {

using hostsim::CallResult;
using hostsim::CallSite;
using hostsim::Encoding;
using hostsim::Host;
using hostsim::ResultSpec;
using hostsim::Value;

Value T(std::string s) { return Value::text(s); }
Value N(double x) { return Value::num(x); }
// A text in a field of maxLength bytes (a call form's target).
Value field(std::string s, std::int64_t maxLength) {
    Value v = Value::text(s);
    v.maxLength = maxLength;
    return v;
}

std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += s;
    return out;
}

struct Call {
    const char* function;
    std::vector<Value> args;
};

// Where and how a call is made.
struct Conditions {
    std::uint8_t siteKind = 'F';
    std::uint8_t form = lix::Form::Function;
    Encoding encoding = Encoding::Latin1;
    ResultSpec result = {};
    std::vector<Call> before = {};  // made first at the same site, without failures
    std::vector<Call> after = {};   // made afterwards, each at a site of its own
    bool allocates = true;          // false: the call allocates nothing (the sweep finds no point)
    bool fallsBack = false;         // true: without the storage it answers as usual, only slower
};

struct SweepCase {
    const char* name;  // the test's name
    Call call;
    Conditions at = {};
};

// Test output names a case by its name.
void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

// Entries whose room is maxLength grow the result only when the host has not
// already made that room.
ResultSpec growing() {
    ResultSpec result;
    result.prepareWholeRoom = false;
    return result;
}
ResultSpec growingTo(std::int64_t maxLength) {
    ResultSpec result = growing();
    result.maxLength = maxLength;
    return result;
}
// A growable result that already holds a block of `allocated` bytes.
ResultSpec withBlock(std::int64_t allocated) {
    ResultSpec result;
    result.initialAllocated = allocated;
    return result;
}

const std::string LongA = repeat("kitten", 17);      // 102 bytes
const std::string LongB = repeat("sitting", 15);     // 105 bytes
const std::string Wide = repeat("abcdefghij", 30);   // 300 bytes
// Wide in upper case with its first and last bytes changed.
const std::string WideUpper = "X" + repeat("ABCDEFGHIJ", 30).substr(1, 298) + "Y";

const std::vector<SweepCase>& cases() {
    using lix::Form::Call;
    const Encoding Utf8 = Encoding::Utf8;
    static const std::vector<SweepCase> table = {
        // Results grown through EnsureResultRoom, or to maxLength by the
        // entries that take it as their room.
        {"CAT", {"CAT", {T("abc "), T("def")}}},
        {"CAT_over_1024", {"CAT", {T(repeat("x", 1500)), T(repeat("y", 1500))}}},
        {"CAT_moves_its_block", {"CAT", {T(repeat("x", 600)), N(-2.5), T(repeat("y", 600))}},
         {.result = withBlock(100)}},
        {"CAT_cut_at_H", {"CAT", {T("abc"), T("defg")}}, {.siteKind = 'H', .result = growingTo(5)}},
        {"CATB_number", {"CATB", {T(" a "), N(3), T("b")}}},
        {"CATC", {"CATC", {T("a"), T(" b ")}}},
        {"CATS", {"CATS", {T(" a "), N(1e11), T("b ")}}},
        {"CATT", {"CATT", {T("a  "), T("b")}}},
        {"CATX", {"CATX", {T("-"), T("a"), T(" "), T("b")}}},
        {"CATM", {"CATM", {T("-"), T("a"), T(" "), T("b")}}},
        {"CATX_call_form", {"CATX", {T("-"), field("ab", 10), T("c")}},
         {.form = Call, .allocates = false}},
        {"CATQ", {"CATQ", {T(""), T("a b"), T("c")}}, {.allocates = false}},
        {"CharAtPosition", {"CharAtPosition", {T("abc"), N(2)}}, {.result = growing()}},
        {"CharAtPosition_beyond", {"CharAtPosition", {T("abc"), N(9)}}, {.result = growing()}},
        {"SUBPAD", {"SUBPAD", {T("abcdef"), N(2), N(3)}}, {.result = growing()}},
        {"SUBPAD_over_1024", {"SUBPAD", {T("abc"), N(-5), N(2000)}}, {.result = growing()}},
        {"FirstChar", {"FirstChar", {T("xyz")}}, {.result = growing()}},
        {"NameLiteral_plain", {"NameLiteral", {T("abc")}}, {.result = growing()}},
        {"NameLiteral_quoted", {"NameLiteral", {T("a'b c")}}, {.result = growing()}},

        // The quote-aware word functions: result, scratch table, site block.
        {"QuotedWordScan", {"QuotedWordScan", {T("ab 'c d' e"), N(2)}}},
        {"QuotedWordScan_cut", {"QuotedWordScan", {T("ab 'c d' e"), N(-2)}},
         {.result = growingTo(3)}},
        {"QuotedWordScan_list", {"QuotedWordScan", {T("a,'b,c',d"), N(2), T(",")}}},
        {"QuotedWordScan_list_at_H", {"QuotedWordScan", {T("a,'b,c',d"), N(-1), T(",")}},
         {.siteKind = 'H'}},
        {"QuotedWordScan_list_grows_at_H", {"QuotedWordScan", {T("a,'b;c';d"), N(2), T(",;")}},
         {.siteKind = 'H', .before = {{"QuotedWordScan", {T("a,b"), N(1), T(",")}}}}},
        {"QuotedWordScan_call_form_at_H",
         {"QuotedWordScan", {T("a,'b,c',d"), N(2), N(0), N(0), T(",")}},
         {.siteKind = 'H', .form = Call}},
        {"QuotedWordCount_list", {"QuotedWordCount", {T("a,'b,c',d"), T(",")}}},
        {"QuotedWordCount_list_at_H", {"QuotedWordCount", {T("a,'b,c',d"), T(",")}},
         {.siteKind = 'H'}},
        {"QuotedWordCount_list_shrinks_at_X", {"QuotedWordCount", {T("a;b c"), T(";")}},
         {.siteKind = 'X', .before = {{"QuotedWordCount", {T("a b"), T(" ,;")}}}}},

        // Edit distances: the pooled rows of COMPLEV, the scratch block of
        // COMPGED, COMPCOST's table; the first call of a session makes the
        // session context and its random stream.
        {"COMPLEV_long", {"COMPLEV", {T(LongA), T(LongB)}}},
        {"COMPLEV_long_ignoring_case", {"COMPLEV", {T(LongA), T(LongB), T("I")}}},
        {"COMPLEV_near", {"COMPLEV", {T(Wide), T("abcdeqghij" + Wide.substr(10, 280) + "abcdefghiq")}}},
        {"COMPLEV_banded", {"COMPLEV", {T(Wide), T(WideUpper), N(3), T("i")}}},
        {"COMPLEV_banded_exact_case", {"COMPLEV", {T(Wide), T(Wide.substr(1) + "q"), N(3)}}},
        {"COMPGED_first_of_session", {"COMPGED", {T("kitten"), T("sitting")}}},
        {"COMPGED_long_filtered", {"COMPGED", {T(LongA), T(LongB), T("i")}},
         {.before = {{"COMPGED", {T("a"), T("b")}}}}},
        {"COMPGED_blank_dropped", {"COMPGED", {T(" a b c " + LongA), T("abc" + LongB)}},
         {.before = {{"COMPCOST", {T("BLANK="), N(0)}}}}},
        {"COMPGED_cutoff", {"COMPGED", {T(LongA), T(LongB), N(200)}},
         {.before = {{"COMPGED", {T("a"), T("b")}}}}},
        {"COMPCOST_first_of_session", {"COMPCOST", {T("INSERT="), N(50)}},
         {.after = {{"COMPGED", {T("kitten"), T("sitting")}}}}},
        {"COMPCOST_table", {"COMPCOST", {T("insert"), N(7), T("DELETE="), N(3)}},
         {.before = {{"COMPGED", {T("a"), T("b")}}},
          .after = {{"COMPGED", {T("kitten"), T("sitting")}}}}},

        // Word functions with the default delimiters make the session context.
        {"COUNTW_first_of_session", {"COUNTW", {T("a b.c")}}},
        {"FINDW_first_of_session", {"FINDW", {T("a b.c"), T("c")}}},
        {"FINDW_start_first_of_session", {"FINDW", {T("a b.c"), T("b"), N(-5)}}},

        // Character sets and word tables kept by modifier O at persisting
        // sites; the name-class searches keep nothing.
        {"COUNTC_kept_at_H", {"COUNTC", {T("a,b,c"), T(",b"), T("o")}}, {.siteKind = 'H'}},
        {"FINDC_kept_at_H", {"FINDC", {T("abc"), T("c"), T("o")}}, {.siteKind = 'H'}},
        {"FINDC_kept_at_H_start", {"FINDC", {T("abcabc"), T("c"), N(-5), T("ok")}},
         {.siteKind = 'H'}},
        {"COUNTW_kept_at_H", {"COUNTW", {T("a,b c"), T(","), T("o")}}, {.siteKind = 'H'}},
        {"FINDW_kept_at_H", {"FINDW", {T("a,b c,d"), T("b c"), T(","), T("o")}}, {.siteKind = 'H'}},
        {"FindNameStartChar_at_H", {"FindNameStartChar", {T("12a")}},
         {.siteKind = 'H', .allocates = false}},
        {"FindNonNameChar_at_H", {"FindNonNameChar", {T("ab-c"), N(1)}},
         {.siteKind = 'H', .allocates = false}},

        // UTF-8 sessions: the multibyte scans. The word scans, FIND's needle
        // tables and the character lists take working storage (FIND, FINDC
        // and COUNTC answer without it too, more slowly: they never return
        // StatusNoMemory); the class searches none; modifier O keeps nothing
        // on these paths.
        {"COUNTW_utf8", {"COUNTW", {T("héllo wörld")}}, {.encoding = Utf8}},
        {"COUNTW_utf8_list_at_H", {"COUNTW", {T("héllo,wörld x"), T(","), T("o")}},
         {.siteKind = 'H', .encoding = Utf8}},
        {"FINDW_utf8", {"FINDW", {T("héllo wörld"), T("wörld")}}, {.encoding = Utf8}},
        {"FINDW_utf8_list_modifiers", {"FINDW", {T("é,b c,d"), T("B C"), T(","), T("io")}},
         {.siteKind = 'H', .encoding = Utf8}},
        {"COUNTW_utf8_ascii_first_of_session", {"COUNTW", {T("a b c")}}, {.encoding = Utf8}},
        {"FIND_utf8", {"FIND", {T("héllo wörld"), T("ö")}}, {.encoding = Utf8, .fallsBack = true}},
        {"FIND_utf8_backward_ignoring_case", {"FIND", {T("héllo wörld"), T("LLO W"), T("ib")}},
         {.encoding = Utf8, .fallsBack = true}},
        {"FIND_utf8_needle_longer_than_region", {"FIND", {T("héllo"), T("héllo wörld")}},
         {.encoding = Utf8, .allocates = false}},
        {"FINDC_utf8_at_H", {"FINDC", {T("héllo"), T("l"), T("o")}},
         {.siteKind = 'H', .encoding = Utf8, .fallsBack = true}},
        {"FINDC_utf8_classes_only", {"FINDC", {T("héllo"), T(""), T("d")}}, {.encoding = Utf8, .allocates = false}},
        {"COUNTC_utf8_at_H", {"COUNTC", {T("héllo"), T("lé"), T("o")}},
         {.siteKind = 'H', .encoding = Utf8, .fallsBack = true}},
        {"FindNameChar_utf8_at_H", {"FindNameChar", {T("é-a"), N(1)}},
         {.siteKind = 'H', .encoding = Utf8, .allocates = false}},
    };
    return table;
}

// One host for one attempt: bound, with the calls of `before` made at the
// case's site.
class Attempt {
public:
    explicit Attempt(const SweepCase& c) : c_(c), host_(configFor(c.at.encoding)), binding_(host_, lixtest::loaded()) {
        ready_ = binding_.ok();
        EXPECT_TRUE(ready_) << binding_.error();
        site_.kind = c.at.siteKind;
        site_.form = c.at.form;
        probe_ = host_.newPool();
        for (const Call& b : c.at.before) {
            const CallResult r = host_.call(b.function, b.args, &site_);
            EXPECT_EQ(r.status, lix::StatusOk)
                << "before: " << b.function << " " << lixtest::show(b.args);
        }
    }
    bool ready() const { return ready_; }
    Host& host() { return host_; }

    CallResult call() { return host_.call(c_.call.function, c_.call.args, &site_, c_.at.result); }
    std::vector<CallResult> after() {
        std::vector<CallResult> results;
        for (const Call& a : c_.at.after) results.push_back(host_.call(a.function, a.args));
        return results;
    }
    bool sessionContextMade() { return host_.session().slot(lix::SessionContextSlot) != nullptr; }

    // After a call made with failAllocation(n) (once): whether the call reached
    // the nth allocation. If it did not, one of the next n allocations fails.
    bool reached(long n) {
        for (long i = 0; i < n; ++i)
            if (probe_->allocate(probe_, 1, 0) == nullptr) return false;
        return true;
    }

    // Guard damage and unreleased scratch, found so far.
    std::vector<std::string> violations() {
        host_.checkGuards();
        return host_.guardViolations();
    }
    std::vector<std::string> finish() { return host_.finish(); }

private:
    static hostsim::HostConfig configFor(Encoding encoding) {
        return encoding == Encoding::Utf8 ? lixtest::utf8Session() : hostsim::HostConfig{};
    }

    const SweepCase& c_;
    Host host_;
    hostsim::Binding binding_;
    CallSite site_;
    lix::HostPool* probe_ = nullptr;
    bool ready_ = false;
};

bool sameNumber(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameValues(const std::vector<Value>& a, const std::vector<Value>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].bytes != b[i].bytes) return false;
        if (a[i].kind == Value::Kind::Number && !sameNumber(a[i].number, b[i].number)) return false;
    }
    return true;
}

// The answer of a call as far as a caller can see it.
void expectSameAnswer(const CallResult& got, const CallResult& want, const std::string& what) {
    EXPECT_TRUE(got.error.empty()) << what << ": " << got.error;
    EXPECT_FALSE(got.fatal) << what;
    EXPECT_EQ(got.status, want.status) << what;
    EXPECT_EQ(got.number.has_value(), want.number.has_value()) << what;
    if (got.number && want.number) {
        EXPECT_TRUE(sameNumber(*got.number, *want.number))
            << what << ": " << *got.number << " against " << *want.number;
    }
    EXPECT_EQ(got.text, want.text) << what;
    EXPECT_EQ(got.resultLength, want.resultLength) << what;
    EXPECT_EQ(got.marks, want.marks) << what;
    EXPECT_EQ(lixtest::catalogNumbers(got), lixtest::catalogNumbers(want)) << what;
    EXPECT_TRUE(sameValues(got.arguments, want.arguments))
        << what << ": arguments after the call differ";
}

struct Baseline {
    CallResult call;
    std::vector<CallResult> after;
};

class AllocationSweep : public ::testing::TestWithParam<SweepCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(lixtest::loaded().ok()) << lixtest::loaded().error;
        if (GetParam().at.encoding == Encoding::Utf8 && !LIX_WITH_ICU)
            GTEST_SKIP() << "no UTF-8 host without ICU";
    }
};

TEST_P(AllocationSweep, EveryFailureEndsCleanly) {
    const SweepCase& c = GetParam();
    constexpr long MostAllocations = 64;  // far beyond any call in the table

    Baseline baseline;
    {
        Attempt fresh(c);
        ASSERT_TRUE(fresh.ready());
        baseline.call = fresh.call();
        baseline.after = fresh.after();
        ASSERT_TRUE(baseline.call.error.empty()) << baseline.call.error;
        ASSERT_FALSE(baseline.call.fatal);
        ASSERT_NE(baseline.call.status, lix::StatusNoMemory);
        for (const std::string& v : fresh.finish()) ADD_FAILURE() << "baseline: " << v;
    }

    long points = 0;
    int runs = 1;
    for (long n = 1;; ++n) {
        ASSERT_LE(n, MostAllocations) << "the call keeps reaching further allocations";
        bool reached = false;
        for (const bool fromThenOn : {false, true}) {
            // The first n - 1 allocations succeed either way, so both reach the nth or neither.
            if (fromThenOn && !reached) break;
            const std::string what = std::string(c.name) + ", allocation " + std::to_string(n) +
                                     (fromThenOn ? " and every later one" : " alone") + " failing";
            SCOPED_TRACE(what);
            Attempt attempt(c);
            ASSERT_TRUE(attempt.ready());
            ++runs;
            attempt.host().failAllocation(n, fromThenOn);
            const CallResult r = attempt.call();
            if (!fromThenOn) reached = attempt.reached(n);
            attempt.host().clearAllocationFailures();
            EXPECT_TRUE(r.error.empty()) << r.error;
            for (const std::string& v : attempt.violations()) ADD_FAILURE() << v;

            if (!reached || c.at.fallsBack) {
                // Nothing failed, or the call did without: the answer is the normal one.
                expectSameAnswer(r, baseline.call, what);
            } else if (r.fatal) {
                // Only a session context that could not be made ends the call this way.
                EXPECT_EQ(r.fatalCode, lix::FatalNoSessionContext);
                EXPECT_FALSE(attempt.sessionContextMade());
            } else {
                EXPECT_EQ(r.status, lix::StatusNoMemory)
                    << "status " << r.status << ", number " << r.number.value_or(-1) << ", text "
                    << r.text.value_or("(none)");
                EXPECT_FALSE(r.number.has_value()) << "a numeric result written: " << *r.number;
                EXPECT_EQ(r.resultLength, 0);
                EXPECT_TRUE(r.marks.empty());
                EXPECT_TRUE(sameValues(r.arguments, c.call.args)) << "arguments written";
            }

            // The same call again, and what follows it, without failures.
            expectSameAnswer(attempt.call(), baseline.call, what + ", then again");
            const std::vector<CallResult> after = attempt.after();
            for (std::size_t k = 0; k < after.size(); ++k)
                expectSameAnswer(after[k], baseline.after[k],
                                 what + ", then " + c.at.after[k].function);
            for (const std::string& v : attempt.finish()) ADD_FAILURE() << v;
            if (::testing::Test::HasFatalFailure()) return;
        }
        if (!reached) break;
        ++points;
    }
    EXPECT_EQ(points > 0, c.at.allocates) << points << " allocation points";
    RecordProperty("allocation_points", static_cast<int>(points));
    RecordProperty("runs", runs);
}

std::string caseName(const ::testing::TestParamInfo<SweepCase>& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Calls, AllocationSweep, ::testing::ValuesIn(cases()), caseName);

}  // namespace
