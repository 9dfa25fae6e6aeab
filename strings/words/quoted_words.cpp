// QuotedWordCount and QuotedWordScan: words separated by the host's blank
// class or by the bytes of a delimiter list, with quoted sections kept whole.
#include <cmath>
#include <cstring>
#include <optional>

#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/messages.h"
#include "strings/common/quoted_sections.h"
#include "strings/common/result_room.h"
#include "strings/words/delimiters.h"
#include "strings/words/word_count.h"
#include "strings/words/word_options.h"
#include "strings/words/words.h"

namespace lix {

namespace {

// The block a persisting call site keeps: the membership table, the length
// of the list it was built from, then the list's bytes and four spare bytes.
inline constexpr std::size_t ListTableBytes = 256;
inline constexpr std::size_t ListLengthOffset = 256;
inline constexpr std::size_t ListBytesOffset = 260;
inline constexpr std::int64_t ListBlockOverhead = 264;

// Without a list the delimiters are the bytes of the host's blank class.
DelimiterTable BlankClassTable() noexcept {
    DelimiterTable table{};
    const std::uint8_t* classes = host::charClassTable();
    for (int c = 0; c < 256; ++c) {
        table[static_cast<std::size_t>(c)] = (classes[c] & CharClass::Blank) != 0 ? 1 : 0;
    }
    return table;
}

// Sets the entry of each list byte; the index of the first quote byte in
// the list (which stops the build), or -1.
std::int32_t BuildListTable(Text list, std::uint8_t* table) noexcept {
    std::memset(table, 0, ListTableBytes);
    for (std::int32_t k = 0; k < list.length; ++k) {
        if (IsQuote(list.data[k])) return k;
        table[list.data[k]] = 1;
    }
    return -1;
}

std::int32_t FirstQuote(Text list) noexcept {
    for (std::int32_t k = 0; k < list.length; ++k) {
        if (IsQuote(list.data[k])) return k;
    }
    return -1;
}

// Message 80: the list may not hold a quotation mark. The other quote byte
// encloses the list in the message.
void ReportQuoteInList(Text list, std::uint8_t quote) noexcept {
    const std::uint8_t other = quote == QuotationMark ? Apostrophe : QuotationMark;
    host::issueMessage(Message::QuoteInDelimiterList, other, list.length, list.data, other);
}

enum class ListOutcome { Ready, QuoteInList, NoMemory };

// The membership table of the list: at a persisting site the cached block,
// reused while the list is unchanged and rebuilt (resized through the host)
// when it changes; elsewhere a table from the ScratchPool.
ListOutcome PrepareListTable(ArgumentBlock* block, Text list, std::optional<host::Scratch>& scratch,
                             const std::uint8_t*& table) noexcept {
    if (list.length < 0) list.length = 0;
    std::uint8_t* built;
    if (siteStatePersists(block->siteKind)) {
        auto* kept = reinterpret_cast<std::uint8_t*>(static_cast<std::uintptr_t>(block->siteState));
        std::int32_t keptLength = 0;
        if (kept != nullptr) std::memcpy(&keptLength, kept + ListLengthOffset, sizeof keptLength);
        if (kept != nullptr && keptLength == list.length &&
            (list.length == 0 ||
             std::memcmp(kept + ListBytesOffset, list.data, static_cast<std::size_t>(list.length)) == 0)) {
            // A list with a quote byte was kept but its table never completed.
            const std::int32_t quote = FirstQuote(list);
            if (quote >= 0) {
                ReportQuoteInList(list, list.data[quote]);
                return ListOutcome::QuoteInList;
            }
            table = kept;
            return ListOutcome::Ready;
        }
        HostPool* pool = block->context->pool;
        if (kept == nullptr) {
            kept = static_cast<std::uint8_t*>(host::poolAllocate(
                pool, static_cast<std::uint64_t>(list.length + ListBlockOverhead), PoolFlags::WordCache));
        } else if (keptLength != list.length) {
            kept = static_cast<std::uint8_t*>(host::poolReallocate(
                pool, kept, keptLength + ListBlockOverhead, list.length + ListBlockOverhead));
        }
        if (kept == nullptr) return ListOutcome::NoMemory;
        std::memcpy(kept + ListLengthOffset, &list.length, sizeof list.length);
        if (list.length > 0) {
            std::memcpy(kept + ListBytesOffset, list.data, static_cast<std::size_t>(list.length));
        }
        block->siteState = reinterpret_cast<std::uintptr_t>(kept);
        built = kept;
    } else {
        scratch.emplace();
        built = static_cast<std::uint8_t*>(scratch->allocate(ListTableBytes, 1));
        if (built == nullptr) return ListOutcome::NoMemory;
    }
    const std::int32_t quote = BuildListTable(list, built);
    if (quote >= 0) {
        ReportQuoteInList(list, list.data[quote]);
        return ListOutcome::QuoteInList;
    }
    table = built;
    return ListOutcome::Ready;
}

// A word's extent: offset of its first byte and its length.
struct WordSpan {
    std::int32_t offset = 0;
    std::int32_t length = 0;
    bool found = false;
};

// The n-th word from the start (n > 0) or the |n|-th from the end (n < 0).
WordSpan NthWord(Text text, std::int64_t n, const std::uint8_t* delimiters) noexcept {
    auto isDelimiter = [delimiters](std::uint8_t c) { return delimiters[c] != 0; };
    const std::uint8_t* t = text.data;
    const std::int32_t length = text.length;
    std::int64_t seen = 0;
    if (n > 0) {
        std::int32_t i = 0;
        for (;;) {
            while (i < length && isDelimiter(t[i])) ++i;
            if (i == length) return {};
            const std::int32_t end = QuotedWordEnd(t, length, i, isDelimiter);
            if (++seen == n) return {i, end - i, true};
            i = end;
        }
    }
    std::int32_t j = length;
    for (;;) {
        while (j > 0 && isDelimiter(t[j - 1])) --j;
        if (j == 0) return {};
        const std::int32_t begin = QuotedWordStart(t, j, isDelimiter);
        if (++seen == -n) return {begin, j - begin, true};
        j = begin;
    }
}

// n: a whole number that fits in 32 bits.
bool WordNumber(const Arguments& args, std::int64_t& n) noexcept {
    if (!args.present(1) || !args.isNumeric(1)) return false;
    const double x = args.number(1);
    if (host::isMissing(x) || x != std::trunc(x) || x < -2147483648.0 || x > 2147483647.0) return false;
    n = static_cast<std::int64_t>(x);
    return true;
}

// The call form's outputs, arguments 2 and 3.
void StorePositionAndLength(const Arguments& args, double position, double length) noexcept {
    for (const auto& [index, value] : {std::pair{2, position}, std::pair{3, length}}) {
        if (args.present(index) && args.isNumeric(index)) {
            *static_cast<double*>(args.entry(index).value) = value;
        }
    }
}

}  // namespace

std::uint32_t QuotedWordCount(ArgumentBlock* block, double* result) noexcept {
    const Arguments args(block);
    Text text = args.text(0);
    if (text.length < 0) text.length = 0;
    DelimiterTable blanks;
    const std::uint8_t* delimiters = nullptr;
    std::optional<host::Scratch> scratch;
    if (args.present(1)) {
        switch (PrepareListTable(block, args.text(1), scratch, delimiters)) {
            case ListOutcome::NoMemory: return StatusNoMemory;
            case ListOutcome::QuoteInList: return args.reject(1);
            case ListOutcome::Ready: break;
        }
    } else {
        blanks = BlankClassTable();
        delimiters = blanks.data();
    }
    // COUNTW's count with Q, forward, over this table as it stands.
    CountWOptions options{};
    options.quoted = 1;
    std::memcpy(options.table.data(), delimiters, options.table.size());
    *result = static_cast<double>(CountWords(text.data, text.length, options));
    return StatusOk;
}

std::uint32_t QuotedWordScan(ArgumentBlock* block, CharacterValue* result) noexcept {
    const Arguments args(block);
    const bool callForm = block->form != Form::Function;
    if (!callForm && LacksResult(result)) return StatusInvalidArgument;
    auto emptyResult = [&]() noexcept -> std::uint32_t {
        if (callForm) {
            StorePositionAndLength(args, 0, 0);
        } else {
            result->length = 0;
        }
        return StatusOk;
    };
    auto errorResult = [&](int argument) noexcept -> std::uint32_t {
        if (callForm) {
            StorePositionAndLength(args, host::missingValue(), host::missingValue());
        } else {
            result->length = 0;
        }
        if (argument >= args.count()) return StatusInvalidArgument;  // no entry to mark
        return args.reject(argument);
    };

    std::int64_t n = 0;
    if (!WordNumber(args, n)) return errorResult(1);
    if (n == 0) return emptyResult();

    Text text = args.text(0);
    if (text.length < 0) text.length = 0;
    DelimiterTable blanks;
    const std::uint8_t* delimiters = nullptr;
    std::optional<host::Scratch> scratch;
    const int listIndex = callForm ? 4 : 2;
    if (args.present(listIndex)) {
        switch (PrepareListTable(block, args.text(listIndex), scratch, delimiters)) {
            case ListOutcome::NoMemory: return StatusNoMemory;
            case ListOutcome::QuoteInList: return errorResult(listIndex);
            case ListOutcome::Ready: break;
        }
    } else {
        blanks = BlankClassTable();
        delimiters = blanks.data();
    }

    const WordSpan word = NthWord(text, n, delimiters);
    if (!word.found) return emptyResult();
    if (callForm) {
        StorePositionAndLength(args, static_cast<double>(word.offset) + 1, static_cast<double>(word.length));
        return StatusOk;
    }
    if (const std::uint32_t status = ReserveResultRoom(result, word.length, FixedResult::RecordRoom);
        status != StatusOk) {
        return status;
    }
    const std::int64_t room = ResultRoom(result);
    const std::int64_t copied = word.length < room ? word.length : room;
    if (LacksStorage(result, copied)) {
        result->length = 0;
        return StatusInvalidArgument;
    }
    if (copied > 0) std::memcpy(result->data, text.data + word.offset, static_cast<std::size_t>(copied));
    result->length = copied;
    return StatusOk;
}

}  // namespace lix
