// Calls from many threads through one host: every entry family at once, each
// thread's answers equal to a single-threaded run's; call sites kept by one
// thread each; sessions setting costs while others compute; the first calls
// of a session raced; calls of the FunctionTable itself; the bound host
// switched while calls run, and by turns; sessions opened and closed while
// others call; fork while calls run; the scratch pool's storage per thread.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <atomic>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <latch>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "hostsim/binding.h"
#include "hostsim/pools.h"
#include "hostsim/substitute_host.h"
#include "module/entries.h"
#include "test_support.h"

namespace {

using hostsim::CallResult;
using hostsim::CallSite;
using hostsim::Host;
using hostsim::HostConfig;
using hostsim::ScratchServing;
using hostsim::Session;
using hostsim::Value;
using lixtest::N;
using lixtest::T;

constexpr int ThreadCount = 8;

// ------------------------------------------------------------------ calls

struct Call {
    std::string function;
    std::vector<Value> args;
    std::int64_t resultLength = 32767;
    std::uint8_t form = lix::Form::Function;
};

// What a call gave, in a form two runs can be compared in.
struct Outcome {
    std::string error;
    std::uint32_t status = 0;
    bool fatal = false;
    std::optional<std::string> text;
    std::optional<std::uint64_t> number;  // the bits, so that NaNs compare
    std::vector<int> marks;
    std::vector<std::string> messages;
    std::vector<std::string> arguments;  // texts after the call (call forms write them)
    bool operator==(const Outcome&) const = default;
};

Outcome outcomeOf(const CallResult& r) {
    Outcome o;
    o.error = r.error;
    o.status = r.status;
    o.fatal = r.fatal;
    o.text = r.text;
    if (r.number) o.number = std::bit_cast<std::uint64_t>(*r.number);
    o.marks = r.marks;
    for (const hostsim::IssuedMessage& m : r.messages) o.messages.push_back(std::to_string(m.number) + " " + m.text);
    for (const Value& v : r.arguments) o.arguments.push_back(v.bytes);
    return o;
}

std::string show(const Outcome& o) {
    std::string s = "status " + std::to_string(o.status);
    if (!o.error.empty()) s += ", error " + o.error;
    if (o.fatal) s += ", fatal";
    if (o.text) s += ", text '" + *o.text + "'";
    if (o.number) s += ", number " + std::to_string(std::bit_cast<double>(*o.number));
    for (const std::string& m : o.messages) s += ", message " + m;
    return s;
}

std::string show(const Call& c) { return c.function + "(" + lixtest::show(c.args) + ")"; }

Outcome run(Host& host, const Call& c, Session* session = nullptr, CallSite* kept = nullptr) {
    CallSite fresh;
    CallSite& site = kept != nullptr ? *kept : fresh;
    site.form = c.form;
    site.session = session;
    hostsim::ResultSpec result;
    result.maxLength = c.resultLength;
    return outcomeOf(host.call(c.function, c.args, &site, result));
}

// A text the call-form CATX may write into.
Value target(std::string_view s, std::int64_t room) {
    Value v = T(s);
    v.maxLength = room;
    return v;
}

// Long enough for the edit distances to take scratch storage.
const std::string LongA = std::string(150, 'a') + "kitten" + std::string(120, 'b');
const std::string LongB = std::string(149, 'a') + "sitting" + std::string(121, 'b');

// At least one call of every entry, with cut results, marked arguments and
// messages among them. COMPCOST sets one table every time, so that the
// COMPGED calls answer the same before, during and after it.
std::vector<Call> everyFamily() {
    return {
        {"CAT", {T(" a "), T("b "), N(1.5)}},
        {"CAT", {T("abc"), T("def")}, 4},
        {"CATB", {T(" a "), T("b")}},
        {"CATC", {T("x"), T(""), N(1), T("y ")}},
        {"CATM", {T("-"), T("a"), T(" "), T("b")}},
        {"CATQ", {T(""), T("a b"), T("c")}},
        {"CATQ", {T(""), T("ab"), T("c d")}, 3},
        {"CATS", {T(" a "), T(" b ")}},
        {"CATT", {T(" a "), T(" b ")}},
        {"CATX", {T("-"), T("a"), T(" "), T("b")}},
        {"CATX", {T("-"), target("start", 20), T("end")}, 32767, lix::Form::Call},
        {"ReservedEntry", {T("a")}},
        {"CharAtPosition", {T("abc"), N(2)}},
        {"COMPCOST", {T("ins"), N(10), T("sw"), N(1), T("REPLACE"), N(30)}},
        {"COMPGED", {T("ab"), T("ba")}},
        {"COMPGED", {T("kitten"), T("sitting")}},
        {"COMPGED", {T(LongA), T(LongB)}},
        {"COMPGED", {T("Kitten"), T("kitTEN"), T("i")}},
        {"COMPLEV", {T("kitten"), T("sitting")}},
        {"COMPLEV", {T(LongA), T(LongB)}},
        {"COMPLEV", {T("Kitten"), T("kitTEN"), T("i")}},
        {"COMPLEV", {T("a"), T("b"), N(0.5)}},
        {"COUNTC", {T("Mississippi"), T("S"), T("i")}},
        {"QuotedWordCount", {T("a 'b c' d")}},
        {"QuotedWordCount", {T("a b"), T("x\"")}},
        {"COUNTW", {T("a b  c")}},
        {"COUNTW", {T("a,\"b,c\",d"), T(","), T("q")}},
        {"FIND", {T("This is"), T("is"), N(4)}},
        {"FIND", {T("abc"), T("b"), Value::missing()}},
        {"FINDC", {T("a;b,c"), T(",;"), T("b")}},
        {"FINDC", {T("abc"), T("c"), T("z")}},
        {"FINDLEV", {T("the cat sat"), T("at"), N(0)}},
        {"FINDLEV", {T("a cat."), T("cat"), N(0), T("w")}},
        {"FINDW", {T("a b c"), T("b")}},
        {"FirstChar", {T("xyz")}},
        {"SubstringIndex", {T("hello"), T("ll")}},
        {"NameCheckCode", {T("a b")}},
        {"NameLiteral", {T("a b")}},
        {"FindNameStartChar", {T("1$abc")}},
        {"FindNameChar", {T("$$a1")}},
        {"FindNonNameStartChar", {T("ab1 c")}},
        {"FindNonNameChar", {T("ab1 c")}},
        {"NameIsValid", {T("a b")}},
        {"QuotedWordScan", {T("ab 'c d' e"), N(2)}},
        {"QuotedWordScan", {T("a;b c"), N(-2), T("; ")}},
        {"SUBPAD", {T("hello"), N(2), N(3)}},
    };
}

// Calls that take the multibyte paths in a UTF-8 session.
std::vector<Call> multibyteCalls() {
    return {
        {"FIND", {T("naïve café"), T("café")}},
        {"FINDC", {T("éжω"), T("ω")}},
        {"COUNTC", {T("éжωж"), T("ж")}},
        {"COUNTW", {T("héllo wörld")}},
        {"FINDW", {T("héllo wörld"), T("wörld")}},
        {"FindNameChar", {T("éé1")}},
        {"FindNonNameChar", {T("abé")}},
    };
}

// ---------------------------------------------------------------- threads

// Runs fn(t) for t from 0 to n - 1 on n threads that start together.
void onThreads(int n, const std::function<void(int)>& fn) {
    std::latch start(n);
    std::vector<std::thread> threads;
    for (int t = 0; t < n; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            fn(t);
        });
    }
    for (std::thread& thread : threads) thread.join();
}

// Differences the threads found, reported by the test's own thread.
class Differences {
public:
    void add(const std::string& what) {
        std::lock_guard<std::mutex> hold(lock_);
        if (seen_.size() < 10) seen_.push_back(what);
        ++count_;
    }
    void check() {
        for (const std::string& s : seen_) ADD_FAILURE() << s;
        EXPECT_EQ(count_, 0) << "calls that answered otherwise than alone";
    }
    void expectSame(const Outcome& got, const Outcome& expected, const std::string& what) {
        if (!(got == expected)) add(what + ": " + show(got) + ", alone " + show(expected));
    }

private:
    std::mutex lock_;
    std::vector<std::string> seen_;
    int count_ = 0;
};

class Threads : public lixtest::ModuleHost {
protected:
    // Each call once, then again for the answers: the first run makes what
    // the session keeps (its context, the cost table, caches), whose
    // making is not what the threads compare.
    std::vector<Outcome> alone(Host& h, const std::vector<Call>& calls, Session* session = nullptr) {
        for (const Call& c : calls) run(h, c, session);
        std::vector<Outcome> outcomes;
        for (const Call& c : calls) {
            outcomes.push_back(run(h, c, session));
            EXPECT_TRUE(outcomes.back().error.empty()) << show(c) << ": " << outcomes.back().error;
        }
        return outcomes;
    }

    // ThreadCount threads make every call `rounds` times, each thread in its own order.
    void everyThreadAgrees(Host& h, const std::vector<Call>& calls, int rounds) {
        const std::vector<Outcome> expected = alone(h, calls);
        Differences differences;
        onThreads(ThreadCount, [&](int t) {
            for (int round = 0; round < rounds; ++round) {
                for (std::size_t i = 0; i < calls.size(); ++i) {
                    const std::size_t k = (i + static_cast<std::size_t>(t) * 5) % calls.size();
                    differences.expectSame(run(h, calls[k]), expected[k], show(calls[k]));
                }
            }
        });
        differences.check();
        EXPECT_EQ(h.scratchDepth(), 0u);
    }

    static HostConfig serving(ScratchServing scratch) {
        HostConfig config;
        config.scratch = scratch;
        return config;
    }
};

// ------------------------------------------------------------------ tests

TEST_F(Threads, EveryFamilyFromEightThreadsThroughOneHost) {
    everyThreadAgrees(host, everyFamily(), 20);
}

TEST_F(Threads, EveryFamilyWithScratchChunksPerThreadOrCarvedByTheModule) {
    for (const ScratchServing scratch : {ScratchServing::ThreadChunks, ScratchServing::ModuleCarves}) {
        SCOPED_TRACE(scratch == ScratchServing::ThreadChunks ? "chunks per thread" : "carved by the module");
        Host& h = addHost(serving(scratch));
        bind(h);
        everyThreadAgrees(h, everyFamily(), 10);
    }
}

TEST_F(Threads, EveryFamilyThroughAUtf8HostBesideIt) {
    if (!LIX_WITH_ICU) GTEST_SKIP() << "a UTF-8 session needs a host built with ICU";
    Host& utf8 = addHost(lixtest::utf8Session());
    std::vector<Call> calls = everyFamily();
    for (Call& c : multibyteCalls()) calls.push_back(std::move(c));
    bind(utf8);
    everyThreadAgrees(utf8, calls, 10);
    // The first host, bound again, answers as before.
    bind(host);
    everyThreadAgrees(host, everyFamily(), 2);
}

// Each thread keeps its own call sites of the persisting kind: the warning
// count of a cut result and the tables cached in siteState belong to one
// site, and every thread's site goes through the same states as a site used
// alone.
TEST_F(Threads, PersistentCallSitesOneThreadEach) {
    const std::vector<Call> calls = {
        {"CAT", {T("abc"), T("def")}, 4},
        {"CATX", {T("-"), T("ab"), T("cd")}, 3},
        {"QuotedWordScan", {T("a;b c"), N(-2), T("; ")}},
        {"QuotedWordCount", {T("a,'b,c',d"), T(",")}},
        {"FINDC", {T("a;b,c"), T(",;"), T("b")}},
        {"COUNTC", {T("Mississippi"), T("S"), T("i")}},
        {"COUNTW", {T("a-b-c"), T("-")}},
    };
    constexpr int Uses = 8;  // past the fifth warning, after which a site falls silent
    auto useSites = [&](std::vector<CallSite>& sites) {
        std::vector<Outcome> outcomes;
        for (int use = 0; use < Uses; ++use)
            for (std::size_t i = 0; i < calls.size(); ++i) outcomes.push_back(run(host, calls[i], nullptr, &sites[i]));
        return outcomes;
    };
    auto newSites = [&] {
        std::vector<CallSite> sites(calls.size());
        for (CallSite& s : sites) s.kind = 'H';
        return sites;
    };
    std::vector<CallSite> aloneSites = newSites();
    const std::vector<Outcome> expected = useSites(aloneSites);
    ASSERT_EQ(expected[0].messages.size(), 1u);                        // the first cut: its warning
    ASSERT_EQ(expected[4 * calls.size()].messages.size(), 2u);         // the fifth: and message 29
    ASSERT_TRUE(expected[5 * calls.size()].messages.empty());          // then nothing

    Differences differences;
    onThreads(ThreadCount, [&](int t) {
        std::vector<CallSite> sites = newSites();
        const std::vector<Outcome> got = useSites(sites);
        for (std::size_t k = 0; k < got.size(); ++k)
            differences.expectSame(got[k], expected[k],
                                   "thread " + std::to_string(t) + ", " + show(calls[k % calls.size()]) + " use " +
                                       std::to_string(k / calls.size() + 1));
    });
    differences.check();
}

// COMPCOST sets the cost table of its own session only: one session's
// threads set and use costs while another session's threads compute COMPGED
// with the built-in table, and a third's with a table of its own.
TEST_F(Threads, CostTablesOfSessionsStayApart) {
    const std::vector<Call> pairs = {
        {"COMPGED", {T("ab"), T("ba")}},
        {"COMPGED", {T("kitten"), T("sitting")}},
        {"COMPGED", {T("flaw"), T("lawn")}},
        {"COMPGED", {T(LongA), T(LongB)}},
    };
    const Call costs[2] = {
        {"COMPCOST", {T("ins"), N(10), T("sw"), N(1), T("DELETE"), N(7)}},
        {"COMPCOST", {T("REPLACE"), N(3), T("APPEND"), N(1), T("TRUNCATE"), N(2)}},
    };
    Session* sessions[3] = {&host.openSession(), &host.openSession(), &host.openSession()};
    std::vector<Outcome> expected[3];
    Outcome costsSet[2];
    for (int s = 0; s < 3; ++s) {
        if (s < 2) {
            costsSet[s] = run(host, costs[s], sessions[s]);
            EXPECT_EQ(costsSet[s].status, lix::StatusOk);
        }
        expected[s] = alone(host, pairs, sessions[s]);
    }
    ASSERT_NE(expected[0], expected[2]);
    ASSERT_NE(expected[1], expected[2]);

    Differences differences;
    onThreads(ThreadCount, [&](int t) {
        const int s = t % 3;
        for (int round = 0; round < 20; ++round) {
            // Sessions 0 and 1 set their own table again and again, while
            // their other threads and session 2's compute.
            if (s < 2 && t < 3) differences.expectSame(run(host, costs[s], sessions[s]), costsSet[s], show(costs[s]));
            for (std::size_t k = 0; k < pairs.size(); ++k)
                differences.expectSame(run(host, pairs[k], sessions[s]), expected[s][k],
                                       "session " + std::to_string(s) + ", " + show(pairs[k]));
        }
    });
    differences.check();
}

// A new session's first calls come from several threads at once: one of
// them makes the session context, the others find it made, and every call
// answers as in a session of its own.
TEST_F(Threads, FirstCallsOfANewSessionRaced) {
    const std::vector<Call> calls = {
        {"COUNTW", {T("a b c")}},
        {"FINDW", {T("a b c"), T("c")}},
        {"COMPGED", {T("kitten"), T("sitting")}},
        {"COUNTW", {T("a-b"), T("-")}},
        {"COMPLEV", {T("kitten"), T("sitting")}},
    };
    // Making a context takes a while here: the stream's seed comes from a
    // clock that takes a millisecond to read, so that the racers overlap.
    static std::atomic<int> ticks{0};
    host.setHardwareRandom(false);
    host.setClock([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return static_cast<double>(++ticks);
    });
    // What one session holds once its context is made, and the answers.
    Session& first = host.openSession();
    std::vector<Outcome> expected;
    for (const Call& c : calls) expected.push_back(run(host, c, &first));
    const std::size_t contextBlocks = hostsim::GuardedPool::of(first.pool())->liveBlocks();
    ASSERT_GT(contextBlocks, 0u);

    Differences differences;
    for (int round = 0; round < 12; ++round) {
        Session& s = host.openSession();
        onThreads(ThreadCount, [&](int t) {
            for (std::size_t i = 0; i < calls.size(); ++i) {
                const std::size_t k = (i + static_cast<std::size_t>(t)) % calls.size();
                differences.expectSame(run(host, calls[k], &s), expected[k], show(calls[k]));
            }
        });
        EXPECT_NE(s.slot(lix::SessionContextSlot), nullptr);
        EXPECT_EQ(hostsim::GuardedPool::of(s.pool())->liveBlocks(), contextBlocks)
            << "round " << round << ": the context was made more than once";
    }
    differences.check();
}

// In a multibyte session the first calls that reach the encoding object
// race too, from two sessions: the module caches it in the host's case
// services on first use.
TEST_F(Threads, FirstMultibyteCallsOfAHostRaced) {
    if (!LIX_WITH_ICU) GTEST_SKIP() << "a UTF-8 session needs a host built with ICU";
    const std::vector<Call> calls = multibyteCalls();
    Host& first = addHost(lixtest::utf8Session());
    bind(first);
    std::vector<Outcome> expected;
    for (const Call& c : calls) expected.push_back(run(first, c));

    Differences differences;
    for (int round = 0; round < 6; ++round) {
        Host& h = addHost(lixtest::utf8Session());
        bind(h);
        Session* sessions[2] = {&h.session(), &h.openSession()};
        onThreads(ThreadCount, [&](int t) {
            for (std::size_t i = 0; i < calls.size(); ++i) {
                const std::size_t k = (i + static_cast<std::size_t>(t)) % calls.size();
                differences.expectSame(run(h, calls[k], sessions[t % 2]), expected[k], show(calls[k]));
            }
        });
    }
    differences.check();
}

// Calls of the FunctionTable itself, each thread with its own ArgumentBlock,
// as a host's own caller makes them: scratch storage comes from the thread's
// own, and a thread that made no host current reaches the bound one.
TEST_F(Threads, FunctionTableCalledDirectlyFromThreads) {
    struct Direct {
        int slot;
        std::vector<std::string> texts;
    };
    const Direct directs[] = {
        {lix::Slot::COMPLEV, {LongA, LongB}},
        {lix::Slot::COMPGED, {LongA, LongB}},
        {lix::Slot::COMPGED, {"kitten", "sitting"}},
        {lix::Slot::FINDC, {"abc", "c", "z"}},  // message 6 for the unknown modifier
    };
    std::vector<double> expected;
    for (const Direct& d : directs) {
        std::vector<Value> args;
        for (const std::string& s : d.texts) args.push_back(T(s));
        expected.push_back(host.call(d.slot, args).number.value_or(-1));
    }
    const std::size_t messagesBefore = host.messages().size();
    constexpr int Rounds = 200;

    Differences differences;
    onThreads(4, [&](int t) {
        std::vector<std::uint64_t> block(lix::argumentBlockSize(3) / 8 + 1);
        std::vector<lix::CharacterValue> values(3);
        for (int round = 0; round < Rounds; ++round) {
            for (std::size_t k = 0; k < std::size(directs); ++k) {
                const Direct& d = directs[(k + static_cast<std::size_t>(t)) % std::size(directs)];
                std::fill(block.begin(), block.end(), 0);
                auto* b = reinterpret_cast<lix::ArgumentBlock*>(block.data());
                b->context = host.session().context();
                b->form = lix::Form::Function;
                b->siteKind = 'F';
                b->argCount = static_cast<std::int32_t>(d.texts.size());
                lix::ArgumentEntry* entries = lix::argumentEntries(b);
                for (std::size_t i = 0; i < d.texts.size(); ++i) {
                    values[i] = {};
                    values[i].maxLength = values[i].length = static_cast<std::int64_t>(d.texts[i].size());
                    values[i].data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(d.texts[i].data()));
                    entries[i].kind = lix::ArgKind::Character;
                    entries[i].value = &values[i];
                }
                double result = -1;
                const auto entry = reinterpret_cast<lix::NumericEntry>(host.functionTable()[d.slot]);
                entry(b, &result);
                const std::size_t at = static_cast<std::size_t>(&d - directs);
                if (result != expected[at])
                    differences.add("slot " + std::to_string(d.slot) + ": " + std::to_string(result) +
                                    ", alone " + std::to_string(expected[at]));
            }
            if (host.scratchDepth() != 0) differences.add("scratch storage left taken");
        }
    });
    differences.check();
    EXPECT_EQ(host.messages().size() - messagesBefore, std::size_t{4} * Rounds);
}

// The query service has no record argument: a thread with no host current
// gets the bound host's answers.
TEST_F(Threads, QueryFromAThreadWithNoHostCurrentReachesTheBoundHost) {
    lix::HostServicesFn::Query query = nullptr;
    std::memcpy(&query, &host.services().record()[lix::HostServicesWord::Query], sizeof query);
    std::int64_t status = -1;
    std::uint64_t info[25] = {};
    std::thread([&] { status = query(lix::HostQuery::ProcessCode, info, lix::HostQuery::ProcessSelector); }).join();
    EXPECT_EQ(status, 0);
    EXPECT_NE(info[5], 0u);
}

// The bound host is switched while other threads call through the first
// one: a switch waits for the calls in flight, and a call through a host the
// module is not bound to is refused, never answered from another host's
// tables.
TEST_F(Threads, SwitchingTheBoundHostWaitsForCallsInFlight) {
    if (!LIX_WITH_ICU) GTEST_SKIP() << "a UTF-8 session needs a host built with ICU";
    // In bytes the 'l' is the fourth; in UTF-8 characters the third.
    const std::vector<Call> calls = {
        {"FIND", {T("héllo"), T("l")}},
        {"COUNTW", {T("héllo wörld x")}},
        {"COMPLEV", {T("héllo"), T("hello")}},
    };
    Host& utf8 = addHost(lixtest::utf8Session());
    bind(utf8);
    const std::vector<Outcome> utf8Expected = alone(utf8, calls);
    bind(host);
    const std::vector<Outcome> latin1Expected = alone(host, calls);
    ASSERT_NE(utf8Expected[0], latin1Expected[0]);

    std::atomic<bool> switching{true};
    std::atomic<int> answered{0};
    std::atomic<int> refused{0};
    Differences differences;
    std::thread switcher([&] {
        for (int i = 0; i < 40; ++i) {
            const hostsim::Binding bound(utf8, lixtest::loaded());
            for (std::size_t k = 0; k < calls.size(); ++k)
                differences.expectSame(run(utf8, calls[k]), utf8Expected[k], "UTF-8 " + show(calls[k]));
        }
        switching = false;
    });
    onThreads(4, [&](int t) {
        for (std::size_t i = 0; switching || i < 20; ++i) {
            const std::size_t k = (i + static_cast<std::size_t>(t)) % calls.size();
            const Outcome o = run(host, calls[k]);
            if (!o.error.empty()) {
                if (o.error != "the module is not bound to this host") differences.add(o.error);
                ++refused;
                std::this_thread::yield();
                continue;
            }
            ++answered;
            differences.expectSame(o, latin1Expected[k], "Latin-1 " + show(calls[k]));
        }
    });
    switcher.join();
    differences.check();
    EXPECT_GT(answered.load(), 0);
}

// Allocation failures injected while other threads call: every call either
// answers as alone or reports no memory, and nothing is left behind.
TEST_F(Threads, AllocationFailuresWhileThreadsCall) {
    const std::vector<Call> calls = {
        {"COMPGED", {T(LongA), T(LongB)}},
        {"COMPLEV", {T(LongA), T(LongB)}},
        {"CAT", {T(LongA), T(LongB)}},
        {"CATQ", {T(""), T("a b"), T("c")}},
    };
    const std::vector<Outcome> expected = alone(host, calls);
    Differences differences;
    std::atomic<int> failed{0};
    onThreads(4, [&](int t) {
        for (int round = 0; round < 60; ++round) {
            if (t == 0 && round % 20 == 5) host.failAllocation(3, true);
            if (t == 0 && round % 20 == 15) host.clearAllocationFailures();
            for (std::size_t k = 0; k < calls.size(); ++k) {
                const Outcome o = run(host, calls[k]);
                if (o.status == lix::StatusNoMemory && !o.number && o.messages.empty()) {
                    ++failed;
                    continue;
                }
                differences.expectSame(o, expected[k], show(calls[k]));
            }
        }
    });
    host.clearAllocationFailures();
    differences.check();
    EXPECT_GT(failed.load(), 0);
    host.checkGuards();
    EXPECT_TRUE(host.guardViolations().empty());
}

// Turns of two hosts from many threads through one switching binding: the
// binding changes hands only between turns, every call answers as its
// host does alone, and the module ends bound as before the binding.
TEST_F(Threads, TurnsOfTwoHostsRebindOneBinding) {
    if (!LIX_WITH_ICU) GTEST_SKIP() << "a UTF-8 session needs a host built with ICU";
    const std::vector<Call> calls = {
        {"FIND", {T("héllo"), T("l")}},
        {"COUNTW", {T("héllo wörld x")}},
        {"COMPGED", {T("héllo"), T("hello")}},
    };
    Host& utf8 = addHost(lixtest::utf8Session());
    std::vector<Outcome> expected[2];
    bind(utf8);
    expected[1] = alone(utf8, calls);
    bind(host);
    expected[0] = alone(host, calls);
    ASSERT_NE(expected[0][0], expected[1][0]);
    Host* hosts[2] = {&host, &utf8};
    Differences differences;
    {
        hostsim::Binding switching(nullptr, lixtest::loaded());
        ASSERT_TRUE(switching.ok()) << switching.error();
        onThreads(ThreadCount, [&](int t) {
            for (int round = 0; round < 30; ++round) {
                const int which = (t + round) % 2;
                const hostsim::HostTurn turn(switching, *hosts[which]);
                if (!turn.ok()) {
                    differences.add(turn.error());
                    continue;
                }
                // A second turn of the same host takes nothing; another host's is refused.
                if (!hostsim::HostTurn(switching, *hosts[which]).ok()) differences.add("nested turn refused");
                if (hostsim::HostTurn(switching, *hosts[1 - which]).ok()) differences.add("turn of another host");
                for (std::size_t k = 0; k < calls.size(); ++k)
                    differences.expectSame(run(*hosts[which], calls[k]), expected[which][k], show(calls[k]));
            }
        });
        switching.releaseHost(utf8);
        switching.releaseHost(host);
        EXPECT_EQ(hostsim::Binding::boundHost(lixtest::loaded()), nullptr);
        // Under a binding that is not the switching one, a turn of another host fails.
        {
            const hostsim::Binding inner(utf8, lixtest::loaded());
            EXPECT_FALSE(hostsim::HostTurn(switching, host).ok());
            EXPECT_TRUE(hostsim::HostTurn(switching, utf8).ok());
        }
    }
    differences.check();
    EXPECT_EQ(hostsim::Binding::boundHost(lixtest::loaded()), &host);
    EXPECT_EQ(run(host, calls[0]), expected[0][0]);
}

// Sessions opened, given a cost table, used and closed from many threads
// while another session's calls run: each answers with its own table, and
// closing one gives its pool back without touching the others.
TEST_F(Threads, SessionsOpenedAndClosedWhileOthersCall) {
    const Call cost{"COMPCOST", {T("sw"), N(1)}};
    const Call pair{"COMPGED", {T("abc"), T("acb")}};
    Session& kept = host.openSession();
    const Outcome plain = alone(host, {pair}, &kept)[0];
    Session& probe = host.openSession();
    run(host, cost, &probe);
    const Outcome swapped = run(host, pair, &probe);
    host.closeSession(probe);
    ASSERT_NE(plain, swapped);
    Differences differences;
    onThreads(ThreadCount, [&](int t) {
        for (int round = 0; round < 40; ++round) {
            if (t % 2 == 0) {
                differences.expectSame(run(host, pair, &kept), plain, "kept session");
                continue;
            }
            Session& s = host.openSession();
            run(host, cost, &s);
            differences.expectSame(run(host, pair, &s), swapped, "fresh session");
            host.closeSession(s);
        }
    });
    differences.check();
    EXPECT_TRUE(host.guardViolations().empty());
}

// Fork while threads call through turns: the bindings are held alone across
// the fork, so the child finds no lock taken and answers.
TEST_F(Threads, ForkWhileTurnsRun) {
#if defined(_WIN32)
    GTEST_SKIP() << "no fork on Windows";
#elif defined(LIX_TSAN)
    GTEST_SKIP() << "ThreadSanitizer does not follow the locks the child makes anew";
#else
    const Call c{"COMPLEV", {T(LongA), T(LongB)}};
    const Outcome expected = alone(host, {c})[0];
    hostsim::Binding switching(nullptr, lixtest::loaded());
    ASSERT_TRUE(switching.ok());
    std::atomic<bool> stop{false};
    Differences differences;
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t) {
        callers.emplace_back([&] {
            while (!stop) {
                const hostsim::HostTurn turn(switching, host);
                differences.expectSame(run(host, c), expected, "parent");
            }
        });
    }
    for (int i = 0; i < 5; ++i) {
        hostsim::holdBindingsForFork();
        const pid_t pid = fork();
        if (pid == 0) {
            hostsim::bindingsAfterForkInChild();
            const hostsim::HostTurn turn(switching, host);
            _exit(turn.ok() && run(host, c) == expected ? 0 : 3);
        }
        hostsim::bindingsAfterForkInParent();
        ASSERT_GT(pid, 0);
        int status = -1;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << i << " status " << status;
    }
    stop = true;
    for (std::thread& t : callers) t.join();
    switching.releaseHost(host);
    differences.check();
#endif
}


// The scratch pool without the module: a pool served per thread shows no
// chunk, and each thread's requests and releases touch its own storage only.
TEST(ThreadScratch, EachThreadTakesAndGivesBackItsOwn) {
    for (const ScratchServing scratch : {ScratchServing::Guarded, ScratchServing::ThreadChunks}) {
        HostConfig config;
        config.scratch = scratch;
        Host host(config);
        lix::ScratchPool* pool = host.scratchPool();
        EXPECT_EQ(pool->current, nullptr);
        std::atomic<int> wrong{0};
        onThreads(ThreadCount, [&](int t) {
            const auto mine = static_cast<std::uint8_t>(t + 1);
            for (int round = 0; round < 50; ++round) {
                std::vector<std::uint8_t*> blocks;
                for (std::uint64_t size : {8u, 100u, 3000u, 20000u}) {
                    auto* block = static_cast<std::uint8_t*>(pool->allocate(pool, size, 0));
                    std::memset(block, mine, size);
                    blocks.push_back(block);
                }
                std::this_thread::yield();
                for (std::uint8_t* block : blocks)
                    if (block[0] != mine || block[7] != mine) ++wrong;
                if (host.scratchDepth() == 0) ++wrong;
                pool->release(pool, nullptr);
                if (host.scratchDepth() != 0) ++wrong;
            }
        });
        EXPECT_EQ(wrong.load(), 0);
        EXPECT_TRUE(host.finish().empty());
    }
}

}  // namespace
