// Concatenation through the FunctionTable, as a host pays for it: the
// ArgumentBlock and its values are built once, then the slot's entry is
// called directly. Each case runs beside a plain memcpy of the same result
// bytes, so the numbers read as a ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/direct_call.h"
#include "host/records.h"
#include "hostsim/substitute_host.h"
#include "module/entries.h"

namespace {

// Builds the host and binds the loaded module to it on the first call. Both are function-local
// statics, so every PreparedCall shares one binding for the whole run. A failed binding ends the
// process with status 1.
hostsim::Host& sharedHost() {
    static hostsim::Host host(bench::benchConfig());
    static const hostsim::Binding binding(host, bench::loadedModule());
    if (!binding.ok()) {
        std::fprintf(stderr, "cannot bind the module: %s\n", binding.error().c_str());
        std::exit(1);
    }
    return host;
}

// One call site with character arguments and a fixed result block.
class PreparedCall {
public:
    // Copies the texts into texts_ and points each CharacterValue at one copy's bytes, with length
    // and maxLength both equal to its size. The block then refers only to storage this object
    // owns. resultRoom sets the result's maxLength and the size of the buffer it points at.
    PreparedCall(int slot, const std::vector<std::string>& texts, std::int64_t resultRoom)
        : texts_(texts), values_(texts.size()), block_(lix::argumentBlockSize(static_cast<int>(texts.size()))),
          resultBytes_(static_cast<std::size_t>(resultRoom)) {
        hostsim::Host& host = sharedHost();
        // The table entry is taken as a character entry, which run() calls with the block and
        // result_.
        entry_ = reinterpret_cast<lix::CharacterEntry>(host.functionTable()[slot]);
        auto* block = reinterpret_cast<lix::ArgumentBlock*>(block_.data());
        block->context = host.session().context();
        block->form = lix::Form::Function;
        block->siteKind = 'F';
        block->argCount = static_cast<std::int32_t>(texts_.size());
        lix::ArgumentEntry* entries = lix::argumentEntries(block);
        for (std::size_t i = 0; i < texts_.size(); ++i) {
            lix::CharacterValue& v = values_[i];
            v.maxLength = v.length = static_cast<std::int64_t>(texts_[i].size());
            v.data = reinterpret_cast<std::uint8_t*>(texts_[i].data());
            entries[i].kind = lix::ArgKind::Character;
            entries[i].value = &v;
        }
        result_.maxLength = resultRoom;
        result_.data = resultBytes_.data();
    }

    // Copies are deleted because the block's entries point at values_, which point into texts_; a
    // copy's block would still point into the original object.
    PreparedCall(const PreparedCall&) = delete;
    PreparedCall& operator=(const PreparedCall&) = delete;

    std::uint32_t run() { return entry_(reinterpret_cast<lix::ArgumentBlock*>(block_.data()), &result_); }
    std::string result() const {
        return std::string(reinterpret_cast<const char*>(result_.data), static_cast<std::size_t>(result_.length));
    }
    const std::uint8_t* data() const { return result_.data; }

private:
    lix::CharacterEntry entry_ = nullptr;
    std::vector<std::string> texts_;
    std::vector<lix::CharacterValue> values_;
    std::vector<std::uint64_t> block_;  // 8-byte aligned ArgumentBlock
    std::vector<std::uint8_t> resultBytes_;
    lix::CharacterValue result_{};
};

// One untimed call checks the status first, so a failing slot is reported rather than timed. Bytes
// processed are iterations times the result's length, the same measure runMemcpy uses, so the two
// rates compare directly.
void runCall(benchmark::State& state, PreparedCall& call) {
    if (call.run() != lix::StatusOk) state.SkipWithError("the call did not succeed");
    for (auto _ : state) {
        benchmark::DoNotOptimize(call.run());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(call.result().size()));
}

// A memcpy of the bytes the call produces.
void runMemcpy(benchmark::State& state, PreparedCall& call) {
    // Runs the call once, untimed, to get the exact bytes to copy; the destination has one spare
    // byte beyond them.
    call.run();
    const std::string source = call.result();
    std::vector<char> destination(source.size() + 1);
    for (auto _ : state) {
        // Makes the source look read again on every iteration, and ClobberMemory makes the copy's
        // writes count, so the memcpy is neither hoisted out of the loop nor dropped.
        benchmark::DoNotOptimize(source.data());
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(source.size()));
}

PreparedCall& catsFourShort() {
    static PreparedCall call(lix::Slot::CATS, {"alpha", " beta ", "gamma   ", "  delta"}, 64);
    return call;
}

// The lambda returns a temporary that C++17 constructs directly into the static. PreparedCall has
// no copy or move constructor, so this form needs that guarantee.
PreparedCall& catxHundredByHundred() {
    static PreparedCall call = [] {
        std::vector<std::string> texts{", "};
        // The first text is ", " and the next 100 are 100 bytes each, 10,000 in all. Piece i
        // repeats 'a' + i % 26 with its first byte set to 'X', so piece 27 is X followed by 99
        // b's.
        for (int i = 0; i < 100; ++i) {
            std::string piece(100, static_cast<char>('a' + i % 26));
            piece[0] = 'X';
            texts.push_back(piece);
        }
        return PreparedCall(lix::Slot::CATX, texts, 32767);
    }();
    return call;
}

PreparedCall& catqTen() {
    static PreparedCall call(lix::Slot::CATQ,
                             {"", "alpha", "beta gamma", "it's", "delta", "R&D", "epsilon", "zeta eta",
                              "theta", "\"iota\"", "kappa"},
                             1024);
    return call;
}

// Each pair shares one static PreparedCall, so the memcpy case copies exactly the bytes its call
// case produces.
void BM_CATS_FourShortPieces(benchmark::State& state) { runCall(state, catsFourShort()); }
void BM_Memcpy_CATS_Result(benchmark::State& state) { runMemcpy(state, catsFourShort()); }
void BM_CATX_HundredPiecesOf100(benchmark::State& state) { runCall(state, catxHundredByHundred()); }
void BM_Memcpy_CATX_Result(benchmark::State& state) { runMemcpy(state, catxHundredByHundred()); }
void BM_CATQ_TenItems(benchmark::State& state) { runCall(state, catqTen()); }
void BM_Memcpy_CATQ_Result(benchmark::State& state) { runMemcpy(state, catqTen()); }

BENCHMARK(BM_CATS_FourShortPieces);
BENCHMARK(BM_Memcpy_CATS_Result);
BENCHMARK(BM_CATX_HundredPiecesOf100);
BENCHMARK(BM_Memcpy_CATX_Result);
BENCHMARK(BM_CATQ_TenItems);
BENCHMARK(BM_Memcpy_CATQ_Result);

}  // namespace
