// COUNTW and FINDW over a 1 MB text, called through the FunctionTable with an
// ArgumentBlock built once (what a host pays per call), with the session's
// default delimiters and with a table cached at the call site by modifier O.
// Beside them a plain byte-at-a-time word counter, for scale, and the common
// AVX2 splitter (byte_class_peer.h) as the peer of COUNTW.
//
// The counter bytes_per_ns is the text's bytes scanned per nanosecond.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/byte_class_peer.h"
#include "bench/direct_call.h"
#include "host/records.h"
#include "hostsim/substitute_host.h"
#include "module/entries.h"

namespace {

constexpr std::size_t TextBytes = 1 << 20;

// Words of ordinary lengths, some holding "the" inside them; "the" itself and
// "zebra" never stand alone, so a search for them crosses the whole text.
std::string MakeText() {
    static const char* vocabulary[] = {
        "other", "there", "then", "theory", "bathe", "a", "of", "and", "to", "in", "is", "was",
        "for", "on", "with", "as", "by", "at", "from", "this", "which", "an", "be", "or",
        "have", "were", "their", "it", "not", "had", "been", "would", "weather", "rhythm",
        "mathematics", "leather", "gathered", "clothes", "northern", "together",
    };
    std::mt19937_64 rng(2024);
    std::string text;
    text.reserve(TextBytes + 16);
    while (text.size() < TextBytes) {
        text += vocabulary[rng() % std::size(vocabulary)];
        const std::uint64_t r = rng() % 20;
        text += r == 0 ? ". " : r == 1 ? ", " : " ";
    }
    text.resize(TextBytes);
    return text;
}

const std::string& Text() {
    static const std::string text = MakeText();
    return text;
}

// One call site: its ArgumentBlock with character and numeric arguments,
// kept from call to call like a host keeps a persisting site's block.
class Site {
public:
    Site(hostsim::Host& host, std::uint8_t kind, std::vector<std::string> texts,
         std::vector<double> numbers = {})
        : texts_(std::move(texts)), numbers_(std::move(numbers)) {
        const int n = static_cast<int>(texts_.size() + numbers_.size());
        bytes_.assign(lix::argumentBlockSize(n), 0);
        values_.resize(texts_.size());
        auto* block = this->block();
        block->context = host.session().context();
        block->form = lix::Form::Function;
        block->siteKind = kind;
        block->argCount = n;
        lix::ArgumentEntry* entries = lix::argumentEntries(block);
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            lix::CharacterValue& v = values_[i];
            v.maxLength = v.length = static_cast<std::int64_t>(texts_[i].size());
            v.data = reinterpret_cast<std::uint8_t*>(texts_[i].data());
            entries[i].kind = lix::ArgKind::Character;
            entries[i].value = &v;
        }
        for (std::size_t k = 0; k < numbers_.size(); ++k) {
            entries[texts_.size() + k].kind = lix::ArgKind::Numeric;
            entries[texts_.size() + k].value = &numbers_[k];
        }
    }
    lix::ArgumentBlock* block() { return reinterpret_cast<lix::ArgumentBlock*>(bytes_.data()); }

private:
    std::vector<std::string> texts_;
    std::vector<double> numbers_;
    std::vector<lix::CharacterValue> values_;
    std::vector<std::uint8_t> bytes_;
};

class Module {
public:
    Module() {
        ok_ = binding_.ok();
    }
    bool ok() const { return ok_; }
    hostsim::Host& host() { return host_; }
    lix::NumericEntry entry(int slot) {
        return reinterpret_cast<lix::NumericEntry>(host_.functionTable()[slot]);
    }

private:
    hostsim::Host host_{bench::benchConfig()};
    hostsim::Binding binding_{host_, bench::loadedModule()};
    bool ok_ = false;
};

// Calls the entry at one site for as long as the benchmark runs; false when
// it could not be called.
bool CallRepeatedly(benchmark::State& state, int slot, std::uint8_t kind, std::vector<std::string> texts,
                    std::vector<double> numbers) {
    Module module;
    if (!module.ok()) {
        state.SkipWithError("the module could not be bound");
        return false;
    }
    Site site(module.host(), kind, std::move(texts), std::move(numbers));
    const lix::NumericEntry entry = module.entry(slot);
    module.host().makeCurrent();
    double result = 0;
    if (entry(site.block(), &result) != lix::StatusOk) {  // also makes the context and any cache
        state.SkipWithError("the entry failed");
        return false;
    }
    for (auto _ : state) {
        entry(site.block(), &result);
        benchmark::DoNotOptimize(result);
    }
    state.counters["result"] = result;
    return true;
}

void Run(benchmark::State& state, int slot, std::uint8_t kind, std::vector<std::string> texts,
         std::vector<double> numbers = {}) {
    if (!CallRepeatedly(state, slot, kind, std::move(texts), std::move(numbers))) return;
    state.counters["bytes_per_ns"] =
        benchmark::Counter(static_cast<double>(TextBytes) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

void CountWDefault(benchmark::State& state) { Run(state, lix::Slot::COUNTW, 'F', {Text()}); }
void CountWCached(benchmark::State& state) {
    Run(state, lix::Slot::COUNTW, 'H', {Text(), " .,", "o"});
}
void CountWCachedMultiple(benchmark::State& state) {
    Run(state, lix::Slot::COUNTW, 'H', {Text(), " .,", "om"});
}
void CountWCachedQuoted(benchmark::State& state) {
    Run(state, lix::Slot::COUNTW, 'H', {Text(), " .,", "oq"});
}

// A text with a quoted section of two to five words every 200 bytes or so,
// each kept whole by Q.
const std::string& QuotedText() {
    static const std::string text = [] {
        std::string s = Text();
        std::mt19937_64 rng(7);
        for (std::size_t at = 0; at + 64 < s.size(); at += 150 + rng() % 100) {
            const std::size_t open = s.find(' ', at);
            if (open == std::string::npos || open + 40 >= s.size()) break;
            std::size_t close = open + 1;
            for (std::uint64_t words = 2 + rng() % 4; words > 0 && close < s.size(); --words) {
                close = s.find(' ', close + 1);
                if (close == std::string::npos) close = s.size();
            }
            if (close >= s.size()) break;
            const char quote = rng() % 2 == 0 ? '"' : '\'';
            s[open + 1 == close ? open : open + 1] = quote;
            s[close - 1] = quote;
            at = close;
        }
        return s;
    }();
    return text;
}
void CountWCachedQuotedSections(benchmark::State& state) {
    Run(state, lix::Slot::COUNTW, 'H', {QuotedText(), " .,", "oq"});
}
void CountWCachedQuotedBackward(benchmark::State& state) {
    Run(state, lix::Slot::COUNTW, 'H', {QuotedText(), " .,", "oqb"});
}

void FindWDefault(benchmark::State& state) { Run(state, lix::Slot::FINDW, 'F', {Text(), "the"}); }
void FindWDefaultRare(benchmark::State& state) { Run(state, lix::Slot::FINDW, 'F', {Text(), "zebra"}); }
void FindWCached(benchmark::State& state) {
    Run(state, lix::Slot::FINDW, 'H', {Text(), "the", " .,", "o"});
}
void FindWCachedIgnoreCase(benchmark::State& state) {
    Run(state, lix::Slot::FINDW, 'H', {Text(), "THE", " .,", "oi"});
}
void FindWCachedBackward(benchmark::State& state) {
    Run(state, lix::Slot::FINDW, 'H', {Text(), "the", " .,", "ob"});
}
void FindWCachedNumbered(benchmark::State& state) {
    Run(state, lix::Slot::FINDW, 'H', {Text(), "the", " .,", "oe"});
}
void FindWCachedRareIgnoreCase(benchmark::State& state) {
    Run(state, lix::Slot::FINDW, 'H', {Text(), "ZEBRA", " .,", "oi"});
}
void FindWCachedRareBackward(benchmark::State& state) {
    Run(state, lix::Slot::FINDW, 'H', {Text(), "zebra", " .,", "ob"});
}
void FindWCachedQuoted(benchmark::State& state) {
    Run(state, lix::Slot::FINDW, 'H', {QuotedText(), "zebra", " .,", "oq"});
}

// For scale: a plain byte loop counting words against a 256-entry table.
void ReferenceCountLoop(benchmark::State& state) {
    bool delimiter[256] = {};
    for (const char c : std::string(" .<(+&!$*);^-/,%|")) delimiter[static_cast<std::uint8_t>(c)] = true;
    const std::string& text = Text();
    std::int64_t count = 0;
    for (auto _ : state) {
        count = 0;
        bool inWord = false;
        for (const char c : text) {
            const bool d = delimiter[static_cast<std::uint8_t>(c)];
            if (!d && !inWord) ++count;
            inWord = !d;
        }
        benchmark::DoNotOptimize(count);
    }
    state.counters["result"] = static_cast<double>(count);
    state.counters["bytes_per_ns"] =
        benchmark::Counter(static_cast<double>(TextBytes) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// The peer: word starts counted by the AVX2 nibble classifier.
void PeerSplitterCount(benchmark::State& state) {
    if (!bench::peerRuns()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const bench::PeerClassifier delimiters(" .<(+&!$*);^-/,%|");
    const std::string& text = Text();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int64_t count = 0;
    for (auto _ : state) {
        count = bench::peerWordStarts(delimiters, bytes, text.size());
        benchmark::DoNotOptimize(count);
    }
    state.counters["result"] = static_cast<double>(count);
    state.counters["bytes_per_ns"] =
        benchmark::Counter(static_cast<double>(TextBytes) * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

// A short text, the common call: one call's cost with the default delimiters.
void RunShort(benchmark::State& state, int slot, std::vector<std::string> texts) {
    CallRepeatedly(state, slot, 'F', std::move(texts), {});
}
void CountWShort(benchmark::State& state) { RunShort(state, lix::Slot::COUNTW, {"New York, NY"}); }
void FindWShort(benchmark::State& state) { RunShort(state, lix::Slot::FINDW, {"New York, NY", "NY"}); }

BENCHMARK(CountWDefault);
BENCHMARK(CountWCached);
BENCHMARK(CountWCachedMultiple);
BENCHMARK(CountWCachedQuoted);
BENCHMARK(CountWCachedQuotedSections);
BENCHMARK(CountWCachedQuotedBackward);
BENCHMARK(FindWDefault);
BENCHMARK(FindWDefaultRare);
BENCHMARK(FindWCached);
BENCHMARK(FindWCachedIgnoreCase);
BENCHMARK(FindWCachedBackward);
BENCHMARK(FindWCachedNumbered);
BENCHMARK(FindWCachedRareIgnoreCase);
BENCHMARK(FindWCachedRareBackward);
BENCHMARK(FindWCachedQuoted);
BENCHMARK(ReferenceCountLoop);
BENCHMARK(PeerSplitterCount);
BENCHMARK(CountWShort);
BENCHMARK(FindWShort);

}  // namespace
