// FIND, COUNTC and FINDC through the FunctionTable over a 1 MB text, beside
// memmem, the common AVX2 first/last-byte filter (substring_peer.h), a plain
// table-lookup loop and the common AVX2 nibble classifier
// (byte_class_peer.h) in the same run, and over a short name; in a UTF-8
// session, their worst shapes over characters. Throughput in bytes per
// second of text scanned (bytes per nanosecond = the figure / 1e9).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench/byte_class_peer.h"
#include "bench/direct_call.h"
#include "bench/substring_peer.h"

namespace {

using bench::DirectCall;

constexpr std::size_t TextBytes = 1 << 20;

// Words of ordinary English, with capitals and punctuation, in random order.
const std::string& Text() {
    static const std::string text = [] {
        const char* words[] = {"the", "of", "and", "to", "in", "a", "is", "that", "for", "it",
                               "as", "was", "with", "be", "by", "on", "not", "he", "this", "are",
                               "or", "his", "from", "at", "which", "but", "have", "an", "had",
                               "they", "you", "were", "their", "one", "all", "we", "can", "her",
                               "has", "there", "been", "if", "more", "when", "will", "would",
                               "who", "so", "no", "measurement", "government", "particular",
                               "however", "London", "Tuesday", "everything", "through"};
        std::mt19937_64 rng(3);
        std::string s;
        while (s.size() < TextBytes) {
            s += words[rng() % std::size(words)];
            const unsigned r = rng() % 16;
            s += r == 0 ? ". " : r == 1 ? ", " : " ";
        }
        s.resize(TextBytes);
        return s;
    }();
    return text;
}

// A needle of n bytes, of ordinary words where its length allows, that first occurs at the very end of
// the haystack, so every search scans the whole text.
struct Haystack {
    std::string text;
    std::string needle;
};
Haystack WithNeedleAtEnd(std::size_t n) {
    std::mt19937_64 rng(n);
    const std::string& base = Text();
    for (int tries = 0;; ++tries) {
        // A run of the text itself with one letter changed is ordinary-looking;
        // short needles that way all occur, so they are drawn from the
        // commonest letters instead. Either is used once checked absent.
        std::string needle;
        if (tries < 200) {
            needle = base.substr(rng() % (base.size() - n), n);
            needle[rng() % n] = "etaoinshr"[rng() % 9];
        } else if (tries < 2000) {
            for (std::size_t k = 0; k < n; ++k) needle += "etaoinshrdlu "[rng() % 13];
        } else {
            for (std::size_t k = 0; k < n; ++k) needle += static_cast<char>(' ' + rng() % 95);
        }
        if (memmem(base.data(), base.size(), needle.data(), needle.size()) != nullptr) continue;
        return {base.substr(0, base.size() - n) + needle, needle};
    }
}

const std::size_t NeedleLengths[] = {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 64, 128, 256};

void NeedleArgs(benchmark::internal::Benchmark* b) {
    for (std::size_t n : NeedleLengths) b->Arg(static_cast<std::int64_t>(n));
}

void BM_Find(benchmark::State& state) {
    const Haystack h = WithNeedleAtEnd(static_cast<std::size_t>(state.range(0)));
    DirectCall call(bench::boundHost(), lix::Slot::FIND, {DirectCall::text(h.text), DirectCall::text(h.needle)});
    if (call() != static_cast<double>(h.text.size() - h.needle.size() + 1)) state.SkipWithError("wrong position");
    for (auto _ : state) benchmark::DoNotOptimize(call());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * h.text.size()));
}
BENCHMARK(BM_Find)->Apply(NeedleArgs);

void BM_Memmem(benchmark::State& state) {
    const Haystack h = WithNeedleAtEnd(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(memmem(h.text.data(), h.text.size(), h.needle.data(), h.needle.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * h.text.size()));
}
BENCHMARK(BM_Memmem)->Apply(NeedleArgs);

// The peer filter over a text and needle; skipped where it cannot run or
// misses the expected offset.
void RunFirstLastPeer(benchmark::State& state, const std::string& text, const std::string& needle,
                      std::int64_t expected) {
    if (!bench::peerRuns()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const auto* t = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto* n = reinterpret_cast<const std::uint8_t*>(needle.data());
    if (bench::peerFind(t, text.size(), n, needle.size()) != expected) state.SkipWithError("wrong position");
    for (auto _ : state) benchmark::DoNotOptimize(bench::peerFind(t, text.size(), n, needle.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_FirstLastPeer(benchmark::State& state) {
    const Haystack h = WithNeedleAtEnd(static_cast<std::size_t>(state.range(0)));
    RunFirstLastPeer(state, h.text, h.needle, static_cast<std::int64_t>(h.text.size() - h.needle.size()));
}
BENCHMARK(BM_FirstLastPeer)->Apply(NeedleArgs);

// FIND with I compares through the UppercaseMap.
void BM_FindIgnoreCase(benchmark::State& state) {
    const Haystack h = WithNeedleAtEnd(static_cast<std::size_t>(state.range(0)));
    DirectCall call(bench::boundHost(), lix::Slot::FIND,
                    {DirectCall::text(h.text), DirectCall::text(h.needle), DirectCall::text("i")});
    for (auto _ : state) benchmark::DoNotOptimize(call());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * h.text.size()));
}
BENCHMARK(BM_FindIgnoreCase)->Arg(4)->Arg(16);

// The periodic worst case: a text of one repeated byte and a needle of that
// byte ending in another, so that every position is a candidate whose full
// check runs the needle's length. Forward, backward (a negative start) and
// case-insensitive; glibc memmem beside them.
const std::string& PeriodicText() {
    static const std::string text(TextBytes, 'z');
    return text;
}
std::string PeriodicNeedle(std::int64_t n) { return std::string(static_cast<std::size_t>(n - 1), 'z') + "e"; }

void BM_FindPeriodic(benchmark::State& state, const char* modifiers, bool backward) {
    std::vector<DirectCall::Arg> args{DirectCall::text(PeriodicText()), DirectCall::text(PeriodicNeedle(state.range(0)))};
    if (*modifiers != '\0') args.push_back(DirectCall::text(modifiers));
    if (backward) args.push_back(DirectCall::number(-static_cast<double>(TextBytes)));
    DirectCall call(bench::boundHost(), lix::Slot::FIND, std::move(args));
    if (call() != 0) state.SkipWithError("wrong position");
    for (auto _ : state) benchmark::DoNotOptimize(call());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TextBytes));
}
BENCHMARK_CAPTURE(BM_FindPeriodic, forward, "", false)->Arg(16)->Arg(1000)->Arg(32767);
BENCHMARK_CAPTURE(BM_FindPeriodic, backward, "", true)->Arg(16)->Arg(1000)->Arg(32767);
BENCHMARK_CAPTURE(BM_FindPeriodic, ignore_case, "i", false)->Arg(16)->Arg(1000)->Arg(32767);

void BM_MemmemPeriodic(benchmark::State& state) {
    const std::string& text = PeriodicText();
    const std::string needle = PeriodicNeedle(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(memmem(text.data(), text.size(), needle.data(), needle.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TextBytes));
}
BENCHMARK(BM_MemmemPeriodic)->Arg(16)->Arg(1000)->Arg(32767);

void BM_FirstLastPeerPeriodic(benchmark::State& state) {
    RunFirstLastPeer(state, PeriodicText(), PeriodicNeedle(state.range(0)), -1);
}
BENCHMARK(BM_FirstLastPeerPeriodic)->Arg(16)->Arg(1000)->Arg(32767);

// The same text and a needle of z ending in a blank: its last byte never
// occurs, so a filter on that byte passes no start, while one on two of its
// z bytes passes every start.
std::string BlankEndedNeedle(std::int64_t n) { return std::string(static_cast<std::size_t>(n - 1), 'z') + " "; }

void BM_FindBlankEnded(benchmark::State& state, const char* modifiers, bool backward) {
    std::vector<DirectCall::Arg> args{DirectCall::text(PeriodicText()),
                                      DirectCall::text(BlankEndedNeedle(state.range(0)))};
    if (*modifiers != '\0') args.push_back(DirectCall::text(modifiers));
    if (backward) args.push_back(DirectCall::number(-static_cast<double>(TextBytes)));
    DirectCall call(bench::boundHost(), lix::Slot::FIND, std::move(args));
    if (call() != 0) state.SkipWithError("wrong position");
    for (auto _ : state) benchmark::DoNotOptimize(call());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TextBytes));
}
BENCHMARK_CAPTURE(BM_FindBlankEnded, forward, "", false)->Arg(16)->Arg(4096);
BENCHMARK_CAPTURE(BM_FindBlankEnded, backward, "", true)->Arg(16)->Arg(4096);
BENCHMARK_CAPTURE(BM_FindBlankEnded, ignore_case, "i", false)->Arg(16)->Arg(4096);

void BM_FirstLastPeerBlankEnded(benchmark::State& state) {
    RunFirstLastPeer(state, PeriodicText(), BlankEndedNeedle(state.range(0)), -1);
}
BENCHMARK(BM_FirstLastPeerBlankEnded)->Arg(16)->Arg(4096);

// COUNTC with a one-byte list, a four-byte list and a class letter.
void BM_Countc(benchmark::State& state, const char* list, const char* modifiers) {
    DirectCall call(bench::boundHost(), lix::Slot::COUNTC,
                    {DirectCall::text(Text()), DirectCall::text(list), DirectCall::text(modifiers)});
    for (auto _ : state) benchmark::DoNotOptimize(call());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Text().size()));
}
constexpr const char* SixteenBytes = "etaoinshrdlucmfw";
BENCHMARK_CAPTURE(BM_Countc, one_byte, "e", "");
BENCHMARK_CAPTURE(BM_Countc, four_bytes, "aeio", "");
BENCHMARK_CAPTURE(BM_Countc, sixteen_bytes, SixteenBytes, "");
BENCHMARK_CAPTURE(BM_Countc, four_bytes_two_upper, "ae\xE9\xFC", "");
BENCHMARK_CAPTURE(BM_Countc, digits_and_punctuation, "", "dp");

// The plain loop: one table look-up and one addition per byte.
void BM_TableLookupLoop(benchmark::State& state, const char* list) {
    std::array<std::uint8_t, 256> set{};
    for (const char* p = list; *p != '\0'; ++p) set[static_cast<std::uint8_t>(*p)] = 1;
    const std::string& text = Text();
    for (auto _ : state) {
        std::int64_t count = 0;
        for (const char c : text) count += set[static_cast<std::uint8_t>(c)];
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_TableLookupLoop, one_byte, "e");
BENCHMARK_CAPTURE(BM_TableLookupLoop, four_bytes, "aeio");
BENCHMARK_CAPTURE(BM_TableLookupLoop, sixteen_bytes, SixteenBytes);

// The peer: the common AVX2 nibble classifier counting the same bytes.
void BM_NibbleClassifierPeer(benchmark::State& state, const char* list) {
    if (!bench::peerRuns()) {
        state.SkipWithError("no AVX2");
        return;
    }
    const std::string& text = Text();
    const bench::PeerClassifier classifier(list);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::int64_t expected = 0;
    for (const char c : text) expected += std::strchr(list, c) != nullptr && c != '\0';
    if (bench::peerCount(classifier, bytes, text.size()) != expected) state.SkipWithError("wrong count");
    for (auto _ : state) benchmark::DoNotOptimize(bench::peerCount(classifier, bytes, text.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_NibbleClassifierPeer, one_byte, "e");
BENCHMARK_CAPTURE(BM_NibbleClassifierPeer, four_bytes, "aeio");
BENCHMARK_CAPTURE(BM_NibbleClassifierPeer, sixteen_bytes, SixteenBytes);

// A short name, the common call: COUNTC with a four-byte list, FINDC for a
// byte it lacks, and the table loop over the same bytes.
constexpr const char* ShortName = "Measurement_7";
void BM_CountcShort(benchmark::State& state, const char* list) {
    DirectCall call(bench::boundHost(), lix::Slot::COUNTC,
                    {DirectCall::text(ShortName), DirectCall::text(list), DirectCall::text("")});
    for (auto _ : state) benchmark::DoNotOptimize(call());
}
BENCHMARK_CAPTURE(BM_CountcShort, four_bytes, "aeio");
BENCHMARK_CAPTURE(BM_CountcShort, sixteen_bytes, SixteenBytes);

void BM_FindcShort(benchmark::State& state) {
    DirectCall call(bench::boundHost(), lix::Slot::FINDC,
                    {DirectCall::text(ShortName), DirectCall::text("#@"), DirectCall::text("")});
    for (auto _ : state) benchmark::DoNotOptimize(call());
}
BENCHMARK(BM_FindcShort);

void BM_TableLookupLoopShort(benchmark::State& state) {
    std::array<std::uint8_t, 256> set{};
    for (const char* p = "aeio"; *p != '\0'; ++p) set[static_cast<std::uint8_t>(*p)] = 1;
    const std::string text = ShortName;
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.data());
        std::int64_t count = 0;
        for (const char c : text) count += set[static_cast<std::uint8_t>(c)];
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_TableLookupLoopShort);

// FINDC over the text for a byte that does not occur, forward and (with
// modifier b) backward, and for the first byte outside a set (modifier k)
// that holds every byte of the text but one at its end.
void BM_Findc(benchmark::State& state, const char* list, const char* modifiers) {
    const std::string text = std::string(Text(), 0, Text().size() - 1) + "#";
    DirectCall call(bench::boundHost(), lix::Slot::FINDC,
                    {DirectCall::text(text), DirectCall::text(list), DirectCall::text(modifiers)});
    for (auto _ : state) benchmark::DoNotOptimize(call());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_Findc, absent, "@", "");
BENCHMARK_CAPTURE(BM_Findc, absent_backward, "@", "b");
BENCHMARK_CAPTURE(BM_Findc, outside, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ .,", "k");

// ------------------------------------------------------- UTF-8 sessions

std::string Repeated(const std::string& unit, std::size_t times) {
    std::string s;
    for (std::size_t k = 0; k < times; ++k) s += unit;
    return s;
}

hostsim::Host* Utf8Host(benchmark::State& state) {
    hostsim::Host* host = bench::boundUtf8Host();
    if (host == nullptr) state.SkipWithError("this build has no UTF-8 sessions");
    return host;
}

// FIND where a match tried at any start fails only at the needle's last
// character: a text of n characters é and the needle É n/2 times and E,
// case-blind, forward and backward. Linear in n, as the single-byte
// periodic case above.
void BM_FindMultibyteLateMismatch(benchmark::State& state, const char* modifiers) {
    hostsim::Host* host = Utf8Host(state);
    if (host == nullptr) return;
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::string text = Repeated("\xC3\xA9", n);
    DirectCall call(*host, lix::Slot::FIND,
                    {DirectCall::text(text), DirectCall::text(Repeated("\xC3\x89", n / 2) + "E"),
                     DirectCall::text(modifiers)});
    if (call() != 0) state.SkipWithError("wrong position");
    for (auto _ : state) benchmark::DoNotOptimize(call());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_FindMultibyteLateMismatch, forward, "i")->Arg(1024)->Arg(16383);
BENCHMARK_CAPTURE(BM_FindMultibyteLateMismatch, backward, "ib")->Arg(1024)->Arg(16383);

// COUNTC and FINDC of a 32,767-byte text of two-byte characters against a
// list of 8,191 bytes (three-byte characters); FINDC finds the text's last
// character, the only one in the list.
struct LongList {
    std::string text;
    std::string list;
};
const LongList& TextAndLongList() {
    static const LongList texts = [] {
        std::mt19937_64 rng(5);
        LongList t;
        while (t.text.size() < 32766) {
            const auto c = static_cast<unsigned>(0x400 + rng() % 0x300);
            t.text += static_cast<char>(0xC0 | (c >> 6));
            t.text += static_cast<char>(0x80 | (c & 0x3F));
        }
        t.text += "a";
        for (unsigned c = 0x4E00; t.list.size() < 8190; ++c) {
            t.list += static_cast<char>(0xE0 | (c >> 12));
            t.list += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            t.list += static_cast<char>(0x80 | (c & 0x3F));
        }
        t.list += "a";
        return t;
    }();
    return texts;
}

void BM_MultibyteLongList(benchmark::State& state, int slot, const char* modifiers) {
    hostsim::Host* host = Utf8Host(state);
    if (host == nullptr) return;
    const LongList& t = TextAndLongList();
    DirectCall call(*host, slot,
                    {DirectCall::text(t.text), DirectCall::text(t.list), DirectCall::text(modifiers)});
    if (call() != (slot == lix::Slot::FINDC ? 16384 : 1)) state.SkipWithError("wrong answer");
    for (auto _ : state) benchmark::DoNotOptimize(call());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * t.text.size()));
}
BENCHMARK_CAPTURE(BM_MultibyteLongList, countc, lix::Slot::COUNTC, "");
BENCHMARK_CAPTURE(BM_MultibyteLongList, countc_ignore_case, lix::Slot::COUNTC, "i");
BENCHMARK_CAPTURE(BM_MultibyteLongList, findc, lix::Slot::FINDC, "");

}  // namespace
