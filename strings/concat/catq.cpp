// CATQ: joins items with a delimiter, quoting an item where it would
// otherwise be ambiguous. Argument 0 holds one-letter modifiers; with D the
// next argument is the delimiter; every later argument is an item.
#include <cstring>

#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/argument_reader.h"
#include "strings/common/messages.h"
#include "strings/common/name_rules.h"
#include "strings/common/numeric_piece.h"
#include "strings/common/positions.h"
#include "strings/common/quoting.h"
#include "strings/common/result_room.h"
#include "strings/common/trimmed_length.h"
#include "strings/concat/concat.h"

namespace lix {

namespace {

// CATQ(modifiers[, delimiter], item...): the delimiter follows when D asks for it.
constexpr FunctionDescriptor CatQ{.name = "CATQ", .letters = " \"'12ABCDHMNQSTX", .fixedRoles = {.modifiers = 0}};

constexpr std::uint8_t Blank = ' ';
constexpr std::uint8_t Comma = ',';
constexpr std::uint8_t Tab = '\t';

enum class Style : std::uint8_t { Plain, Quoted, NameLiteral, Hexadecimal };

// A delimiter as it is searched for in an item. A one-byte delimiter is
// searched by `first` alone, which may differ from data[0] (see TakeDelimiter).
struct SearchDelimiter {
    const std::uint8_t* data = &Blank;
    std::int64_t length = 1;
    std::uint8_t first = Blank;
};

struct Settings {
    Piece output{&Blank, 1};
    SearchDelimiter search;
    std::uint8_t quote = 0;  // 0: chosen per item
    bool all = false;        // A
    bool edgeBlanks = false; // B
    bool keepEmpty = false;  // M
    bool nameLiterals = false;  // N
    bool quoteMarks = false; // Q
    bool strip = false;      // S
    bool trim = false;       // T, also set by N and S
    bool hexadecimal = false;   // X
    bool delimiterTaken = false;
};

void SetFixedDelimiter(Settings& s, const std::uint8_t* byte) noexcept {
    s.output = {byte, 1};
    s.search = {byte, 1, *byte};
}

// The delimiter argument d: searched without its edge blanks, written as the
// modifiers to the left of D say.
void TakeDelimiter(Settings& s, const Piece& d) noexcept {
    Piece trimmed{d.data, d.length > 0 ? TrimmedLength(d.data, static_cast<std::int32_t>(d.length)) : 0};
    Piece search = trimmed;
    while (search.length > 0 && *search.data == Blank) {
        ++search.data;
        --search.length;
    }
    if (s.strip) {
        s.output = search;
    } else if (s.trim) {
        s.output = trimmed;
    } else {
        s.output = d;
    }
    if (search.length == 0 && d.length > 0) {
        // An all-blank delimiter is searched as one byte: the first byte of
        // the delimiter it replaces.
        s.search = {s.search.data, 1, s.search.first};
    } else {
        s.search = {search.data, search.length, search.length > 0 ? *search.data : Blank};
    }
}

bool ContainsDelimiter(const SearchDelimiter& d, const Piece& item) noexcept {
    if (d.length <= 0 || item.length <= 0) return false;
    if (d.length == 1) {
        return std::memchr(item.data, d.first, static_cast<std::size_t>(item.length)) != nullptr;
    }
    return FindSubstring(item.data, static_cast<std::int32_t>(item.length), d.data,
                         static_cast<std::int32_t>(d.length)) >= 0;
}

bool ContainsControl(const Piece& item) noexcept {
    const std::uint8_t* classes = host::charClassTable();
    for (std::int64_t i = 0; i < item.length; ++i) {
        if ((classes[item.data[i]] & CharClass::Control) != 0) return true;
    }
    return false;
}

Style StyleOf(const Settings& s, const Piece& item) noexcept {
    if (s.hexadecimal && (s.all || ContainsControl(item))) return Style::Hexadecimal;
    if (s.nameLiterals &&
        (s.all || (item.length > 0 && (host::charClassTable()[*item.data] & CharClass::Digit) != 0) ||
         HasByteIn(GeneralNameTable, item.data, item.length))) {
        return Style::NameLiteral;
    }
    if (s.all) return Style::Quoted;
    if (s.edgeBlanks && item.length > 0 &&
        (item.data[0] == Blank || item.data[item.length - 1] == Blank)) {
        return Style::Quoted;
    }
    if (s.quoteMarks && item.length > 0 &&
        (std::memchr(item.data, SingleQuote, static_cast<std::size_t>(item.length)) != nullptr ||
         std::memchr(item.data, DoubleQuote, static_cast<std::size_t>(item.length)) != nullptr)) {
        return Style::Quoted;
    }
    return ContainsDelimiter(s.search, item) ? Style::Quoted : Style::Plain;
}

Piece ItemOf(const Arguments& args, int i, const Settings& s, NumericText& buffer) noexcept {
    if (!args.present(i)) return {};
    if (args.isNumeric(i)) return NumericPiece(args.number(i), args.context(), buffer);
    const Text text = args.text(i);
    Piece item{text.data, text.length > 0 ? text.length : 0};
    if (s.trim) item.length = TrimmedLength(item.data, static_cast<std::int32_t>(item.length));
    if (s.strip) {
        while (item.length > 0 && *item.data == Blank) {
            ++item.data;
            --item.length;
        }
    }
    return item;
}

}  // namespace

std::uint32_t CATQ(ArgumentBlock* block, CharacterValue* result) noexcept {
    if (LacksResult(result)) return StatusInvalidArgument;
    const Arguments args(block);
    const int count = args.count();
    if (count > 0 && args.present(0) && args.isNumeric(0)) return args.reject(0);

    // Modifiers, left to right.
    Settings s;
    // A numeric delimiter's text: the item loop reads it, so it lives here.
    NumericText delimiterText;
    int next = 1;  // the argument after the last one consumed
    WalkModifiers(args.text(CatQ.fixedRoles.modifiers), CatQ, [&](char letter) noexcept {
        switch (letter) {
            case '"': case '2': s.quote = DoubleQuote; break;
            case '\'': case '1': s.quote = SingleQuote; break;
            case 'A': s.all = true; break;
            case 'B': s.edgeBlanks = true; break;
            case 'C': SetFixedDelimiter(s, &Comma); break;
            case 'H': SetFixedDelimiter(s, &Tab); break;
            case 'M': s.keepEmpty = true; break;
            case 'N': s.nameLiterals = s.trim = true; break;
            case 'Q': s.quoteMarks = true; break;
            case 'S': s.strip = s.trim = true; break;
            case 'T': s.trim = true; break;
            case 'X': s.hexadecimal = true; break;
            case 'D':
                if (!s.delimiterTaken) {
                    s.delimiterTaken = true;
                    if (next < count) {
                        Piece d;
                        if (args.present(next) && args.isNumeric(next)) {
                            d = NumericPiece(args.number(next), args.context(), delimiterText);
                        } else {
                            const Text t = args.text(next);
                            d = {t.data, t.length > 0 ? t.length : 0};
                        }
                        TakeDelimiter(s, d);
                    }
                    ++next;
                }
                break;
        }
    });

    std::int64_t capacity = ResultRoom(result);
    if (capacity < 0) capacity = 0;
    std::uint8_t* out = result->data;
    if (LacksStorage(result, capacity)) {
        result->length = 0;
        return StatusInvalidArgument;
    }
    std::int64_t total = 0;
    std::int64_t written = 0;
    bool placed = false;
    bool cut = false;
    const auto noteCut = [&](int i) {
        if (!cut) {
            cut = true;
            args.mark(i);
        }
    };

    for (int i = next; i < count; ++i) {
        NumericText buffer;
        const Piece item = ItemOf(args, i, s, buffer);
        const Style style = StyleOf(s, item);
        if (style == Style::Plain && item.length == 0 && !s.keepEmpty) continue;

        if (placed) {
            total += s.output.length;
            if (total <= capacity && s.output.length > 0) {
                std::memcpy(out + written, s.output.data, static_cast<std::size_t>(s.output.length));
                written += s.output.length;
            }
        }
        placed = true;

        if (style == Style::Plain) {
            total += item.length;
            std::int64_t n = item.length;
            if (total > capacity) {
                n = capacity - (total - item.length);
                if (n < 0) n = 0;
                noteCut(i);
            }
            if (n > 0) std::memcpy(out + written, item.data, static_cast<std::size_t>(n));
            written += n;
            continue;
        }

        // A quoted item is written whole or not at all.
        const std::int64_t room = capacity - total;
        std::int64_t size;
        if (style == Style::Hexadecimal) {
            const std::uint8_t mark = s.quote != 0 ? s.quote : SingleQuote;
            size = 2 * item.length + 3;
            if (size <= room) {
                std::uint8_t* p = out + written;
                p[0] = mark;
                if (item.length > 0) host::hexadecimalText(item.data, item.length, reinterpret_cast<char*>(p + 1));
                p[2 * item.length + 1] = mark;
                p[2 * item.length + 2] = 'x';
            }
        } else {
            const QuoteCounts counts = CountQuotes(item.data, item.length);
            const std::uint8_t mark = s.quote != 0 ? s.quote : ChooseQuote(counts);
            const bool literal = style == Style::NameLiteral;
            size = item.length + 2 + (literal ? 1 : 0) + OccurrencesOf(mark, counts);
            if (size <= room) {
                std::uint8_t* p = out + written;
                const std::int64_t quoted = WriteQuoted(p, item.data, item.length, mark);
                if (literal) p[quoted] = 'n';
            }
        }
        total += size;
        if (size <= room) {
            written += size;
        } else {
            noteCut(i);
        }
    }

    result->length = written;
    if (total <= capacity) return StatusOk;
    return WarnResultCut(block, Message::ResultCut, CatQ.name, total, capacity);
}

}  // namespace lix
