// One query against 100,000 choices of 5 to 20 bytes: the matching library
// (match/) beside COMPLEV called once a pair through one call site, the
// FunctionTable entry with an ArgumentBlock built once and its second text
// pointed at each choice in turn (what a host's loop over a table pays).
// Every benchmark counts choices as items, so items/s gives the time a
// choice.
//
//   BM_EntryPerChoice/<cutoff>          COMPLEV a pair at a time; cutoff 0 passes none
//   BM_LibraryBest/<cutoff>/<level>     the best 5 of the choices, or all below the cutoff
//   BM_LibraryScoreAll/<level>          every choice's score, no cutoff
//
// Levels: 0 portable, 1 sse2, 3 avx2, 4 avx512 (capped by the processor).
// Run with --benchmark_repetitions and compare medians.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bench/direct_call.h"
#include "hostsim/tables.h"
#include "match/match.h"
#include "module/entries.h"

namespace {

constexpr std::size_t Choices = 100000;

// Name-like texts of 5 to 20 bytes: letters in name-like frequencies, a
// blank now and then.
const std::vector<std::string>& ChoiceTexts() {
    static const std::vector<std::string> texts = [] {
        std::mt19937_64 rng(7);
        std::vector<std::string> v;
        for (std::size_t i = 0; i < Choices; ++i) {
            std::string s(5 + rng() % 16, ' ');
            for (char& c : s) c = "eeaaiinnoorrsstlhkmdubcgjwyz "[rng() % 29];
            s[0] = static_cast<char>(s[0] == ' ' ? 'K' : s[0] - 0x20);
            v.push_back(std::move(s));
        }
        return v;
    }();
    return texts;
}

const std::string Query = "Kristiansen";

// COMPLEV through the FunctionTable at one call site.
class Site {
public:
    explicit Site(std::int64_t cutoff) : cutoff_(static_cast<double>(cutoff)) {
        hostsim::Host& host = bench::boundHost();
        entry_ = reinterpret_cast<lix::NumericEntry>(host.functionTable()[lix::Slot::COMPLEV]);
        block_.resize(lix::argumentBlockSize(3) / 8 + 1);
        auto* block = reinterpret_cast<lix::ArgumentBlock*>(block_.data());
        block->context = host.session().context();
        block->form = lix::Form::Function;
        block->siteKind = 'F';
        block->argCount = cutoff > 0 ? 3 : 2;
        lix::ArgumentEntry* e = lix::argumentEntries(block);
        bench::SetText(e[0], values_[0], Query);
        e[2].kind = lix::ArgKind::Numeric;
        e[2].value = &cutoff_;
    }
    double operator()(const std::string& choice) {
        auto* block = reinterpret_cast<lix::ArgumentBlock*>(block_.data());
        bench::SetText(lix::argumentEntries(block)[1], values_[1], choice);
        double result = -1;
        entry_(block, &result);
        return result;
    }

private:
    double cutoff_;
    lix::NumericEntry entry_ = nullptr;
    std::vector<std::uint64_t> block_;
    lix::CharacterValue values_[2]{};
};

void BM_EntryPerChoice(benchmark::State& state) {
    Site site(state.range(0));
    const std::vector<std::string>& choices = ChoiceTexts();
    for (auto _ : state) {
        double sum = 0;
        for (const std::string& c : choices) sum += site(c);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * choices.size()));
    state.SetLabel(state.range(0) > 0 ? "cutoff " + std::to_string(state.range(0)) : "no cutoff");
}

struct Prepared {
    lix::match::Plan plan;
    std::vector<lix::match::TextRef> refs;
    std::unique_ptr<lix::match::Choices> choices;
};

// The plan and the choices prepared once, as a caller matching many queries
// against one list has them.
Prepared Prepare(std::int64_t cutoff, std::size_t k, std::int64_t level) {
    lix::match::Options o;
    o.tables = {hostsim::latin1::uppercaseMap().data(), hostsim::latin1::charClassTable().data()};
    if (cutoff > 0) o.cutoff = static_cast<double>(cutoff);
    o.k = k;
    o.levelCap = static_cast<lix::simd::Level>(level);
    Prepared p;
    if (lix::match::MakePlan(o, p.plan) != lix::match::Status::Ok) std::abort();
    for (const std::string& s : ChoiceTexts()) {
        p.refs.push_back({reinterpret_cast<const std::uint8_t*>(s.data()), static_cast<std::int64_t>(s.size())});
    }
    p.choices = std::make_unique<lix::match::Choices>(p.plan, p.refs);
    return p;
}

const lix::match::TextRef QueryRef{reinterpret_cast<const std::uint8_t*>(Query.data()),
                                   static_cast<std::int64_t>(Query.size())};

void LevelLabel(benchmark::State& state, std::int64_t level, const std::string& what) {
    const lix::simd::Level used = std::min(lix::simd::ProcessorLevel(), static_cast<lix::simd::Level>(level));
    state.SetLabel(what + " " + std::string(lix::simd::LevelName(used)));
}

void BM_LibraryBest(benchmark::State& state) {
    const std::int64_t cutoff = state.range(0);
    const Prepared p = Prepare(cutoff, cutoff > 0 ? 0 : 5, state.range(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(lix::match::MatchAll(p.plan, {&QueryRef, 1}, *p.choices));
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Choices));
    LevelLabel(state, state.range(1), cutoff > 0 ? "all below cutoff " + std::to_string(cutoff) : "best 5");
}

void BM_LibraryScoreAll(benchmark::State& state) {
    const Prepared p = Prepare(0, 0, state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(lix::match::ScoreAll(p.plan, QueryRef, *p.choices));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * Choices));
    LevelLabel(state, state.range(0), "every score");
}

void Levels(benchmark::internal::Benchmark* b, std::initializer_list<std::int64_t> cutoffs) {
    for (const std::int64_t cutoff : cutoffs) {
        for (const std::int64_t level : {0, 1, 3, 4}) b->Args({cutoff, level});
    }
}

BENCHMARK(BM_EntryPerChoice)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryBest)->Apply([](auto* b) { Levels(b, {0, 3}); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryScoreAll)->Arg(0)->Arg(1)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
