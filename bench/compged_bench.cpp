// COMPGED through the FunctionTable (what a host pays per call) beside peers
// on the same data in the same run: the textbook three-row programme with
// every operation of the cost table (tests/reference/compged.h), and WFA2
// with linear gap costs when it was found at configuration (a match costs
// 0, a mismatch REPLACE, a gap INSERT = DELETE; it knows no SWAP, so it
// answers a slightly different question).
//
//   BM_Compged/<table>/<set>/<length>/<cutoff>    the module; cutoff 0 passes none
//   BM_Textbook/<table>/<set>/<length>            the textbook programme
//   BM_Wfa/<table>/<set>/<length>/<cutoff>        WFA2, maximum score = cutoff
//   BM_TableKernel/<kernel>/<length>              the table alone (no entry, no
//       affixes) by one row kernel: 0 portable 64-bit cells, 1 portable 32-bit,
//       2 SSE2, 3 AVX2, 4 AVX-512F; near pairs, default costs, no cutoff
//
// Tables: 0 the DefaultCostTable, 1 INSERT 2, DELETE 2, REPLACE 3, SWAP 2
// (set through COMPCOST). Sets: 0 random pairs, 1 near pairs (a text against
// a copy with one edit in fifty bytes: replacements, swaps, doubled and
// dropped letters, blanks), 2 names (5 to 20 bytes against a misspelling;
// length ignored). Long cases without a cutoff also report ns per cell of
// the whole table. Run with --benchmark_repetitions and
// --benchmark_enable_random_interleaving and compare medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/direct_call.h"
#include "host/records.h"
#include "session/session_record.h"
#include "hostsim/substitute_host.h"
#include "module/entries.h"
#include "strings/compare/compged_table.h"
#include "strings/compare/cost_table.h"
#include "tests/reference/compged.h"

#if defined(LIX_HAVE_WFA2)
#include <bindings/cpp/WFAligner.hpp>
#endif

namespace {

using hostsim::Value;

enum Set : int { Random = 0, Near = 1, Names = 2 };

// ------------------------------------------------------------ the host side

// A host with the module bound to it and a session whose cost table is set,
// calling FunctionTable slot COMPGED with one ArgumentBlock of two texts
// and an optional cutoff.
class Caller {
public:
    explicit Caller(const std::vector<Value>& costs) {
        if (!binding_.ok()) {
            std::fprintf(stderr, "cannot bind the module: %s\n", binding_.error().c_str());
            std::abort();
        }
        if (!costs.empty() && host_.call("COMPCOST", costs).status != lix::StatusOk) std::abort();
        host_.call("COMPGED", {Value::text("a"), Value::text("b")});  // makes the session context
        entry_ = reinterpret_cast<lix::NumericEntry>(host_.functionTable()[lix::Slot::COMPGED]);
        block_.resize(lix::argumentBlockSize(3) / 8 + 1);
        const auto* session = static_cast<lix::SessionContext*>(host_.session().slot(lix::SessionContextSlot));
        const std::int64_t* t = session->costTable != nullptr ? session->costTable : lix::DefaultCostTable.word;
        std::copy(t, t + lix::cost::Words, table_.begin());
    }

    double operator()(const std::string& s1, const std::string& s2, double cutoff) {
        auto* block = reinterpret_cast<lix::ArgumentBlock*>(block_.data());
        block->context = host_.session().context();
        block->form = lix::Form::Function;
        block->siteKind = 'F';
        block->argCount = cutoff > 0 ? 3 : 2;
        lix::ArgumentEntry* e = lix::argumentEntries(block);
        bench::SetText(e[0], values_[0], s1);
        bench::SetText(e[1], values_[1], s2);
        e[2].kind = lix::ArgKind::Numeric;
        e[2].value = &cutoff;
        double result = 0;
        if (entry_(block, &result) != lix::StatusOk) std::abort();
        // Blocks larger than a scratch chunk go back when the host's call
        // ends; this caller plays that part.
        if (host_.scratchDepth() > 0) host_.scratchPool()->release(host_.scratchPool(), nullptr);
        return result;
    }

    const std::uint8_t* classes() {
        return static_cast<const std::uint8_t*>(host_.vector()[lix::HostVectorWord::CharClassTable]);
    }
    const reference::CostWords& table() const { return table_; }

private:
    hostsim::Host host_{bench::benchConfig()};
    hostsim::Binding binding_{host_, bench::loadedModule()};
    lix::NumericEntry entry_ = nullptr;
    std::vector<std::uint64_t> block_;
    lix::CharacterValue values_[2]{};
    reference::CostWords table_{};
};

Caller& caller(int table) {
    static Caller defaults({});
    static Caller linear({Value::text("INSERT"), Value::num(2), Value::text("DELETE"), Value::num(2),
                         Value::text("REPLACE"), Value::num(3), Value::text("SWAP"), Value::num(2)});
    return table == 0 ? defaults : linear;
}

// ------------------------------------------------------------ the inputs

struct Pair {
    std::string s1, s2;
};

// A neighbour of s: replacements, swaps, doubled and dropped letters, blanks.
std::string misspell(std::mt19937_64& rng, std::string s, std::size_t edits, const std::string& alphabet) {
    for (std::size_t e = 0; e < edits; ++e) {
        const std::size_t at = rng() % s.size();
        switch (rng() % 5) {
            case 0: s[at] = alphabet[rng() % alphabet.size()]; break;
            case 1: if (at + 1 < s.size()) std::swap(s[at], s[at + 1]); break;
            case 2: s.insert(at, 1, s[at]); break;
            case 3: if (s.size() > 1) s.erase(at, 1); break;
            default: s.insert(at, 1, ' '); break;
        }
    }
    return s;
}

// Names of 5 to 20 bytes, each against a misspelling of itself (0 to 3 edits).
std::vector<Pair> NamePairs() {
    std::mt19937_64 rng(17);
    const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    std::vector<Pair> v;
    for (int k = 0; k < 512; ++k) {
        std::string name;
        const std::size_t n = 5 + rng() % 14;
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0 && rng() % 7 == 0) name.push_back(' ');
            name.push_back(letters[rng() % letters.size()]);
        }
        name[0] = static_cast<char>(name[0] - 32);
        std::string other = misspell(rng, name, rng() % 4, letters);
        if (other.size() > 20) other.resize(20);
        while (!other.empty() && other.back() == ' ') other.pop_back();
        v.push_back({name, other});
    }
    return v;
}

const std::vector<Pair>& Pairs(int set, std::size_t n) {
    static std::vector<std::pair<std::pair<int, std::size_t>, std::vector<Pair>>> cache;
    for (auto& [key, pairs] : cache)
        if (key == std::pair{set, n}) return pairs;
    std::vector<Pair> pairs;
    if (set == Names) {
        pairs = NamePairs();
    } else {
        std::mt19937_64 rng(n * 3 + static_cast<std::size_t>(set));
        const std::string alphabet = "abcdefghijklmnopqrstuvwxyz    ,.";
        auto text = [&] {
            std::string s(n, ' ');
            for (char& c : s) c = alphabet[rng() % alphabet.size()];
            s.back() = 'e';  // no trailing blank: the module would trim it
            s.front() = 'e';
            return s;
        };
        for (int k = 0; k < (n >= 16384 ? 2 : 4); ++k) {
            const std::string s = text();
            std::string t = set == Random ? text() : misspell(rng, s, std::max<std::size_t>(n / 50, 1), "abcdefghijklmnopqrstuvwxyz");
            t.back() = 'e';
            pairs.push_back({s, t});
        }
    }
    cache.push_back({{set, n}, std::move(pairs)});
    return cache.back().second;
}

void Label(benchmark::State& state, const std::vector<Pair>& pairs, std::int64_t cutoff, int set) {
    static const char* const names[] = {"random", "near", "names"};
    std::string label = names[set];
    if (cutoff > 0) label += " cutoff " + std::to_string(cutoff);
    if (set != Names && cutoff == 0) {
        const double cells = static_cast<double>(pairs[0].s1.size()) * static_cast<double>(pairs[0].s2.size());
        state.counters["per_cell"] =
            benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
    state.SetLabel(label);
}

// ------------------------------------------------------------ benchmarks

// Arguments: table, set, length, cutoff (0: none).
void BM_Compged(benchmark::State& state) {
    Caller& call = caller(static_cast<int>(state.range(0)));
    const int set = static_cast<int>(state.range(1));
    const std::vector<Pair>& pairs = Pairs(set, static_cast<std::size_t>(state.range(2)));
    const double cutoff = static_cast<double>(state.range(3));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(call(pairs[k].s1, pairs[k].s2, cutoff));
        if (++k == pairs.size()) k = 0;
    }
    Label(state, pairs, state.range(3), set);
}

void BM_Textbook(benchmark::State& state) {
    Caller& call = caller(static_cast<int>(state.range(0)));
    reference::CompgedTextbook textbook(call.table(), call.classes());
    const int set = static_cast<int>(state.range(1));
    const std::vector<Pair>& pairs = Pairs(set, static_cast<std::size_t>(state.range(2)));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(textbook(pairs[k].s1, pairs[k].s2));
        if (++k == pairs.size()) k = 0;
    }
    Label(state, pairs, 0, set);
}

#if defined(LIX_HAVE_WFA2)
void BM_Wfa(benchmark::State& state) {
    const reference::CostWords& t = caller(static_cast<int>(state.range(0))).table();
    const int set = static_cast<int>(state.range(1));
    const std::vector<Pair>& pairs = Pairs(set, static_cast<std::size_t>(state.range(2)));
    const std::int64_t cutoff = state.range(3);
    wfa::WFAlignerGapLinear aligner(static_cast<int>(t[lix::cost::Replace]), static_cast<int>(t[lix::cost::Insert]),
                                    wfa::WFAligner::Score, wfa::WFAligner::MemoryHigh);
    if (cutoff > 0) aligner.setMaxAlignmentScore(static_cast<int>(cutoff));
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(aligner.alignEnd2End(pairs[k].s1.data(), static_cast<int>(pairs[k].s1.size()),
                                                      pairs[k].s2.data(), static_cast<int>(pairs[k].s2.size())));
        if (++k == pairs.size()) k = 0;
    }
    Label(state, pairs, cutoff, set);
}
#endif

// The table alone, by one kernel, on the near pairs with the default costs.
void BM_TableKernel(benchmark::State& state) {
    namespace ged = lix::ged;
    const int which = static_cast<int>(state.range(0));
    using lix::simd::Level;
    const Level kernels[] = {Level::Portable, Level::Portable, Level::Sse2, Level::Avx2, Level::Avx512bw};
    const Level kernel = kernels[which];
    if (!lix::simd::LevelRuns(kernel)) {
        state.SkipWithError("this processor lacks the kernel's instructions");
        return;
    }
    const std::vector<Pair>& pairs = Pairs(Near, static_cast<std::size_t>(state.range(1)));
    const reference::CostWords& t = caller(0).table();
    std::vector<ged::Problem> problems;
    for (const Pair& pair : pairs) {
        const bool exchanged = pair.s1.size() > pair.s2.size();
        const std::string& a = exchanged ? pair.s2 : pair.s1;
        const std::string& b = exchanged ? pair.s1 : pair.s2;
        using namespace lix::cost;
        ged::Problem p{};
        p.a = reinterpret_cast<const std::uint8_t*>(a.data());
        p.la = static_cast<std::int64_t>(a.size());
        p.b = reinterpret_cast<const std::uint8_t*>(b.data());
        p.lb = static_cast<std::int64_t>(b.size());
        p.classes = caller(0).classes();
        p.c = {t[Insert], t[Delete], t[Replace], t[FInsert], t[FDelete], t[FReplace], t[Append], t[Truncate],
               t[Double], t[Single], t[Swap], t[Blank], t[Punctuation], t[Match]};
        if (exchanged) {
            std::swap(p.c.insert, p.c.del);
            std::swap(p.c.finsert, p.c.fdelete);
            std::swap(p.c.append, p.c.truncate);
            std::swap(p.c.dbl, p.c.single);
        }
        p.offered = ged::BlankClass | ged::PunctuationClass;
        p.w = p.lb;
        p.cutoff = ged::NoCutoff;
        p.laBeforeSuffix = p.la;
        p.lbBeforeSuffix = p.lb;
        problems.push_back(p);
    }
    std::vector<ged::TableLayout> layouts;
    std::size_t bytes = 0;
    for (const ged::Problem& p : problems) {
        layouts.push_back(which == 0 ? ged::TableLayout::For(p, kernel, false) : ged::LayoutFor(p, kernel));
        bytes = std::max(bytes, layouts.back().bytes());
    }
    std::vector<std::uint8_t> storage(bytes + 64);
    std::size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ged::RunTable(problems[k], layouts[k], storage.data()));
        if (++k == problems.size()) k = 0;
    }
    Label(state, pairs, 0, Near);
}
BENCHMARK(BM_TableKernel)->ArgsProduct({{0, 1, 2, 3, 4}, {64, 1024}})->Unit(benchmark::kMicrosecond);

// The cases: names, long random pairs with a small cutoff, cost per cell of long
// near pairs without a cutoff, and length scaling at fixed cutoffs.
template <class Register>
void Cases(Register addOnce) {
    std::vector<std::vector<std::int64_t>> seen;
    auto add = [&](std::vector<std::int64_t> args) {
        if (std::find(seen.begin(), seen.end(), args) != seen.end()) return;
        seen.push_back(args);
        addOnce(args);
    };
    add({0, Names, 0, 0});
    add({0, Names, 0, 200});
    add({1, Names, 0, 0});
    add({1, Random, 65536, 20});
    add({1, Random, 16384, 20});
    for (std::int64_t n : {1024, 4096}) {
        add({0, Near, n, 0});
        add({1, Near, n, 0});
        add({0, Random, n, 0});
    }
    for (std::int64_t n : {64, 256, 1024, 4096, 16384, 65536}) {
        add({1, Random, n, 20});
        add({1, Near, n, 20});
        add({0, Near, n, 1000});
    }
}

const int registered = [] {
    auto unit = [](benchmark::internal::Benchmark* b, const std::vector<std::int64_t>& args) {
        b->Args(args)->Unit(args[2] >= 4096 && args[3] == 0 ? benchmark::kMillisecond : benchmark::kMicrosecond);
    };
    Cases([&](std::vector<std::int64_t> a) { unit(benchmark::RegisterBenchmark("BM_Compged", BM_Compged), a); });
    Cases([&](std::vector<std::int64_t> a) {
        if (a[3] != 0) return;  // the textbook programme has no bound
        a.pop_back();
        unit(benchmark::RegisterBenchmark("BM_Textbook", BM_Textbook), {a[0], a[1], a[2], 0});
    });
#if defined(LIX_HAVE_WFA2)
    // Without a bound WFA2 takes time and memory quadratic in the distance:
    // only bounded cases and near pairs, and only the table it can express.
    Cases([&](std::vector<std::int64_t> a) {
        if (a[0] != 1 || (a[3] == 0 && a[1] == Random)) return;
        unit(benchmark::RegisterBenchmark("BM_Wfa", BM_Wfa), a);
    });
#endif
    return 0;
}();

}  // namespace
