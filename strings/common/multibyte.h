// The multibyte paths: the test that sends a call to them (the session uses a
// multibyte encoding and the first argument holds multibyte characters), the
// reader of their arguments and modifier letters, character cursors, and the
// membership rule that stands in for the CharacterSet and the DelimiterTable.
// Positions and lengths here are in characters unless they say bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "host/arguments.h"
#include "host/host.h"
#include "host/records.h"
#include "strings/common/argument_reader.h"

namespace lix {

// The EncodingObject when the first argument's text holds multibyte
// characters of the session encoding, else null.
EncodingObject* MultibyteEncodingFor(ArgumentBlock* block) noexcept;

// MultibyteEncodingFor, asked only in a multibyte session.
EncodingObject* MultibyteEncodingForCall(ArgumentBlock* block) noexcept;

// ------------------------------------------------------------ modifier flags

// One slot per modifier letter; a slot is 1 when its letter occurs, except
// the L and N slots, which hold the letter's 1-based position in the list.
namespace ModifierSlot {
inline constexpr int A = 0, C = 1, D = 2, F = 3, G = 4, P = 5, S = 6, U = 7, L = 8, N = 9, W = 10;
inline constexpr int Backward = 11;  // B, or a negative start position
inline constexpr int H = 12, X = 13, E = 14, V = 15, K = 16, R = 17, I = 18, T = 19, O = 20, Q = 21;
inline constexpr int DefaultDelimiters = 22;
inline constexpr int M = 23;
inline constexpr int Colon = 24;
inline constexpr int LBeforeN = 25;  // layout kind 5, which no entry uses
}  // namespace ModifierSlot
using ModifierFlags = std::array<std::uint8_t, 26>;
static_assert(sizeof(ModifierFlags) == 26);

// Layout kinds of the entries: 1 counts (COUNTW, COUNTC), 2 finds (FINDW, FIND, FINDC).
enum class LayoutKind { Count = 1, Find = 2 };

// A text argument of a multibyte call: its bytes and its length in
// characters, both without trailing blanks when modifier T is given.
struct MultibyteText {
    const std::uint8_t* data = nullptr;
    std::int64_t bytes = 0;
    std::int64_t characters = 0;
    std::int64_t untrimmedBytes = 0;
    std::int64_t untrimmedCharacters = 0;
};

// What the reader makes of a call besides its modifier flags.
struct MultibyteArguments {
    MultibyteText text, second, list;
    bool hasStart = false;  // a start position argument with a value
    double start = 0;
};

// Reads a multibyte call whose roles are given: clears `flags` and `out`;
// reads the modifier list (unless the EncodingObject's list test passes it
// over), each character by its upper case: a letter of
// "ABCDFGHIKLMNOPQSTUVWXER: " sets its slot whether or not the function uses
// it, a blank nothing, and any other character issues message 6 (the
// function's name, the character) and is otherwise ignored.
// Then measures each text the roles name, trimmed with T; sets the
// default-delimiter slot when no argument is the list and the call has one
// argument (kind 1) or two or three (kind 2); and takes the start position:
// a missing one, or one above 2147483647, is 1; a negative one sets the
// backward slot.
void MultibyteArgumentReader(ArgumentBlock* block, EncodingObject* object, const ArgumentRoles& roles,
                             LayoutKind kind, const FunctionDescriptor& function, MultibyteArguments& out,
                             ModifierFlags& flags) noexcept;

// -------------------------------------------------------------- cursors

// A character cursor over bytes [0, length) of a text.
inline CharacterCursor CursorOver(const std::uint8_t* data, std::int64_t length) noexcept {
    return {data, length, 0, 0, 0, 0};
}
inline CharacterCursor CursorOver(const MultibyteText& text) noexcept {
    return CursorOver(text.data, text.bytes);
}

// The modifier letters and the fixed lists are ASCII, used as text of the
// session encoding as they stand: no host service converts them. That holds
// where the encoding keeps each ASCII character as the one byte of its
// value. The high-bit kind does by what it is (only bytes with the high bit
// set belong to multibyte characters); any other kind must at least count
// the text as one character per byte. The length of `ascii` in bytes when
// it can be used so, else 0 (then it matches nothing).
std::int64_t AsciiLengthInEncoding(EncodingObject* object, std::string_view ascii) noexcept;

// The code of one ASCII character in the session encoding; false when the
// object cannot give it.
bool CharacterCodeOf(EncodingObject* object, char c, CharacterCode* code) noexcept;

// Over the whole (untrimmed) text: the last character of [first, last] that
// is not a blank, or first - 1 when all are blanks.
std::int64_t LastNonBlank(EncodingObject* object, const MultibyteText& text, std::int64_t first,
                          std::int64_t last) noexcept;

// The byte offset just after character `position` (1-based) of the whole
// text, 0 for position 0.
std::int64_t EndOffset(EncodingObject* object, const MultibyteText& text, std::int64_t position) noexcept;

// ------------------------------------------------------------ membership

// The multibyte membership rule: a character is a member when it is in the
// character list (with I, also by its other case), or has a class a modifier
// letter names (U, L, A, C, D, G, S, W, X, P with the nine symbols
// "`+$=|<>^~"), or is in the fixed list of F, N or H, or, with the default
// delimiters slot, is one of them. Inversion is the caller's.
// The character list's codes are read once, when the set is made: a bit for
// each code below 256 and the others sorted, in scratch room the set holds
// for its life. Without that room the set is not ready: it then asks the
// object's list service for each character, and the word scans, which need
// scratch room anyway, return StatusNoMemory.
class MultibyteSet {
public:
    MultibyteSet(EncodingObject* object, const ModifierFlags& flags, const MultibyteText& list) noexcept;
    bool ready() const noexcept { return !lacksRoom_; }
    bool contains(CharacterCode c) const noexcept;

private:
    void readList() noexcept;
    bool inList(CharacterCode c) const noexcept;

    // A fixed ASCII list, as text of the session encoding (empty when the
    // encoding cannot take it as it stands).
    struct FixedList {
        const std::uint8_t* bytes = nullptr;
        std::int64_t length = 0;
        bool inList(EncodingObject* object, CharacterCode c) const noexcept;
        void use(EncodingObject* object, std::string_view ascii) noexcept;
    };

    EncodingObject* object_;
    const ModifierFlags& flags_;
    MultibyteText list_;
    FixedList namesF_, namesN_, tab_, symbols_, delimiters_;
    host::Scratch scratch_;
    bool listRead_ = false;   // false: the list is asked through the object's list service
    bool lacksRoom_ = false;
    std::array<std::uint64_t, 4> lowCodes_{};  // codes 0 to 255, a bit each
    const CharacterCode* highCodes_ = nullptr;  // the others, sorted and distinct
    std::int64_t highCount_ = 0;
};

}  // namespace lix
