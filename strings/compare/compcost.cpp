// COMPCOST: sets the session's CostTable from pairs of (operation, cost).
#include <cstdint>

#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/messages.h"
#include "session/session_context.h"
#include "strings/common/trimmed_length.h"
#include "strings/compare/compare.h"
#include "strings/compare/cost_table.h"

namespace lix {

namespace {

constexpr const char* Name = "COMPCOST";

// A family whose first letter starts several keywords gives no match for
// that letter alone.
constexpr bool AmbiguousLetter(char first) noexcept {
    int members = 0;
    for (const CostKeyword& k : CostKeywords) members += k.first == first;
    return members > 1;
}

// Matches `remainder` against text[1..n): each byte that (mapped) equals the
// next letter consumes it, blanks are skipped, and any other byte ends the
// match, successfully only once the remainder is used up. Reaching the end
// of the text matches however much of the remainder was used.
bool MatchesRemainder(const char* remainder, const std::uint8_t* text, std::int32_t n,
                      const std::uint8_t* upper) noexcept {
    const char* next = remainder;
    for (std::int32_t i = 1; i < n; ++i) {
        const std::uint8_t c = upper[text[i]];
        if (*next != '\0' && c == static_cast<std::uint8_t>(*next)) {
            ++next;
        } else if (text[i] != ' ') {
            return *next == '\0';
        }
    }
    return true;
}

// The entry an operation text names, or -1.
int FindOperation(const std::uint8_t* text, std::int32_t n, const std::uint8_t* upper) noexcept {
    if (n <= 0) return -1;
    const auto first = static_cast<char>(upper[text[0]]);
    if (n == 1 && AmbiguousLetter(first)) return -1;
    for (const CostKeyword& k : CostKeywords) {
        if (k.first == first && MatchesRemainder(k.remainder, text, n, upper)) return k.entry;
    }
    return -1;
}

// Defaults for what the call did not name, then minLengthCost: the least
// cost among the operations that change the length difference by one. A
// BLANK or PUNCTUATION of 0 takes no part: COMPGED drops those bytes instead.
void Finalise(std::int64_t* t) noexcept {
    using namespace cost;
    if (t[Match] == NotSet) t[Match] = 0;
    for (const Word w : {Insert, Delete, Replace}) {
        if (t[w] == NotSet) t[w] = 100;
    }
    if (t[FInsert] == NotSet) t[FInsert] = t[Insert];
    if (t[FDelete] == NotSet) t[FDelete] = t[Delete];
    if (t[FReplace] == NotSet) t[FReplace] = t[Replace];
    std::int64_t least = NotSet;
    for (const Word w : {Blank, Punctuation}) {
        if (t[w] != 0 && t[w] < least) least = t[w];
    }
    for (const Word w : {Insert, Delete, FInsert, FDelete, Append, Truncate, Double, Single}) {
        if (t[w] < least) least = t[w];
    }
    t[minLengthCost] = least;
}

// Reads pair `k` (0-based index of its operation argument) into the table.
// Returns StatusOk or, after the message, the rejection of the offending argument.
std::uint32_t ReadPair(const Arguments& args, int k, std::int64_t* table) noexcept {
    const std::int64_t number = k + 1;  // arguments are numbered from 1 in messages
    if (args.isNumeric(k)) {
        const double value = args.present(k) ? args.number(k) : host::missingValue();
        host::issueMessage(Message::ArgumentNotCharacter, Name, number, value);
        host::formattedDiagnostic(Diagnostic::ArgumentType, static_cast<int>(args.entry(k).kind));
        return args.reject(k);
    }
    const Text text = args.text(k);
    if (text.data == nullptr) return args.reject(k, Message::ArgumentMissing, Name, number);
    if (text.length <= 0) return args.reject(k, Message::ArgumentEmpty, Name, number);
    std::int32_t n = TrimmedLength(text.data, text.length);
    if (n == 0) return args.reject(k, Message::ArgumentBlank, Name, number);
    // "INSERT=", " insert = " and "insert" name the same operation.
    const std::uint8_t* op = text.data;
    while (*op == ' ') {
        ++op;
        --n;
    }
    if (op[n - 1] == '=') --n;

    const int entry = FindOperation(op, n, host::uppercaseMap());
    if (entry < 0) return args.reject(k, Message::UnknownOperation, number, n, op);

    // A missing cost leaves the entry unset, so that it takes its default.
    table[entry] = cost::NotSet;
    const int c = k + 1;
    if (args.isCharacter(c)) {
        const Text given = args.text(c);
        return args.reject(c, Message::ArgumentNotNumeric, Name, number + 1, given.length, given.data);
    }
    if (!args.present(c)) return StatusOk;
    const double x = args.number(c);
    if (host::isMissing(x)) return StatusOk;
    if (!(x >= static_cast<double>(cost::Lowest) && x <= static_cast<double>(cost::Highest)) ||
        static_cast<double>(static_cast<std::int64_t>(x)) != x) {
        return args.reject(c, Message::ArgumentOutOfRange, Name, number + 1, cost::Lowest, cost::Highest, x);
    }
    table[entry] = static_cast<std::int64_t>(x);
    return StatusOk;
}

}  // namespace

std::uint32_t COMPCOST(ArgumentBlock* block, CharacterValue* /*result*/) noexcept {
    const Arguments args(block);
    SessionContext* session = SessionContextFor(args.context());
    if (session->costTable == nullptr) {
        auto* fresh = static_cast<std::int64_t*>(
            host::poolAllocate(args.context()->pool, sizeof(CostTable), PoolFlags::CostTable));
        if (fresh == nullptr) return StatusNoMemory;
        session->costTable = fresh;
    }
    std::int64_t* table = session->costTable;

    // Every call starts from scratch: what it does not name takes its default.
    for (int w = 0; w < cost::Words; ++w) table[w] = cost::NotSet;
    table[cost::Match] = 0;

    if (args.count() % 2 != 0) {
        host::issueMessage(Message::ArgumentsNotInPairs, Name, args.count());
        return StatusInvalidArgument;
    }
    host::reencodeArguments(block);

    for (int k = 0; k < args.count(); k += 2) {
        if (const std::uint32_t status = ReadPair(args, k, table); status != StatusOk) {
            table[cost::minLengthCost] = cost::NotSet;
            return status;
        }
    }
    Finalise(table);
    return StatusOk;
}

}  // namespace lix
