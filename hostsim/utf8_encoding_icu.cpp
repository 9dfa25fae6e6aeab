/*
 * Implements the services of the UTF-8 EncodingObject on top of the character decoding in
 * hostsim/utf8.h and ICU's character properties, then installs them as function pointers in
 * makeUtf8EncodingObject. A CharacterCursor carries text, length, a 1-based character position,
 * the byte offset of that character and its width in bytes. The services check it with onCharacter
 * and update it only through place, which keeps the width in step with the offset. Escape codes
 * for stray bytes pass through case mapping unchanged and have no class bits.
 */
#include "hostsim/utf8_encoding.h"

#include <unicode/uchar.h>

#include "hostsim/utf8.h"

namespace hostsim {
namespace {

using lix::CharacterCode;
using lix::CharacterCursor;
using lix::EncodingObject;

// A null pointer and a length of zero or less both count as no text.
bool validText(const std::uint8_t* text, std::int64_t length) { return text != nullptr && length > 0; }

// Whether the cursor stands on a character of its text.
bool onCharacter(const CharacterCursor* cursor) {
    // Positions count from 1, and the offset must name a byte inside the text; a zeroed cursor
    // fails here and is treated as unset.
    return cursor != nullptr && validText(cursor->text, cursor->length) && cursor->position >= 1 &&
           cursor->offset >= 0 && cursor->offset < cursor->length;
}

// The offset must be a character boundary. The width is decoded again here so that the three
// fields always agree.
void place(CharacterCursor* cursor, std::int64_t position, std::int64_t offset) {
    cursor->position = position;
    cursor->offset = offset;
    cursor->width = utf8::decode(cursor->text, cursor->length, offset).width;
}

// Escapes are surrogate codes and are not handed to ICU, so a stray byte only ever matches that
// same byte.
char32_t folded(char32_t code) {
    if (utf8::isEscape(code)) return code;
    return static_cast<char32_t>(u_foldCase(static_cast<UChar32>(code), U_FOLD_CASE_DEFAULT));
}

// ---------------------------------------------------------------- services

std::int64_t listPosition(EncodingObject*, const std::uint8_t* list, std::int64_t length,
                          CharacterCode c) {
    // Returns the 0-based character index of the first match, not a byte offset; for example, c =
    // 'b' in "aéb" gives 2. It returns -1 when c is absent or the list is empty.
    if (!validText(list, length)) return -1;
    std::int64_t index = 0;
    for (std::int64_t offset = 0; offset < length; ++index) {
        const utf8::Character ch = utf8::decode(list, length, offset);
        if (ch.code == c) return index;
        offset += ch.width;
    }
    return -1;
}

// Escapes pass through unchanged here and in uppercase, for the same reason as in folded.
CharacterCode lowercase(EncodingObject*, CharacterCode c) {
    if (utf8::isEscape(c)) return c;
    return static_cast<CharacterCode>(u_tolower(static_cast<UChar32>(c)));
}

CharacterCode uppercase(EncodingObject*, CharacterCode c) {
    if (utf8::isEscape(c)) return c;
    return static_cast<CharacterCode>(u_toupper(static_cast<UChar32>(c)));
}

std::int64_t moveCursor(EncodingObject*, CharacterCursor* cursor, std::int64_t position,
                        std::int64_t direction) {
    // A negative target or an invalid text reports CursorExhausted without touching the cursor.
    if (cursor == nullptr || !validText(cursor->text, cursor->length) || position < 0)
        return lix::CursorExhausted;
    const std::uint8_t* text = cursor->text;
    const std::int64_t length = cursor->length;
    // With position > 0 this is an absolute seek and direction is ignored. When the target is past
    // the last character, CursorExhausted is returned and the cursor is left as it was.
    if (position > 0) {
        // Walk on from the cursor when it lies before the target, else from the start.
        std::int64_t p = 1, offset = 0;
        // This reuse avoids rescanning from the start. For example, a cursor on character 3 with
        // target 5 decodes only two characters, while target 2 restarts from offset 0.
        if (onCharacter(cursor) && cursor->position <= position) {
            p = cursor->position;
            offset = cursor->offset;
        }
        while (p < position) {
            offset += utf8::decode(text, length, offset).width;
            if (offset >= length) return lix::CursorExhausted;
            ++p;
        }
        place(cursor, p, offset);
        return p;
    }
    // With position 0 this is a relative step of one character in the direction's sign.
    if (!onCharacter(cursor)) {
        // An unset cursor moves onto the first or the last character.
        if (direction >= 0) {
            place(cursor, 1, 0);
        } else {
            // Stepping backward from an unset cursor lands on the last character: its position is
            // the character count and its offset comes from previousStart at the end.
            place(cursor, utf8::count(text, length), utf8::previousStart(text, length, length));
        }
        return cursor->position;
    }
    if (direction >= 0) {
        const std::int64_t next = cursor->offset + utf8::decode(text, length, cursor->offset).width;
        // A step past the last character fails and the cursor stays on that last character.
        if (next >= length) return lix::CursorExhausted;
        place(cursor, cursor->position + 1, next);
    } else {
        // Offset 0 is always the first character, so there is nothing before it.
        if (cursor->offset == 0) return lix::CursorExhausted;
        place(cursor, cursor->position - 1, utf8::previousStart(text, length, cursor->offset));
    }
    return cursor->position;
}

std::int64_t compareAtCursor(EncodingObject*, const CharacterCursor* cursor, const std::uint8_t* second,
                             std::int64_t length, std::int64_t flags) {
    // Returns 0 when the characters of second appear at the cursor as a prefix match, otherwise 1.
    // A length of 0 matches at any valid cursor.
    if (!onCharacter(cursor)) return 1;
    if (length > 0 && second == nullptr) return 1;
    const bool ignoreCase = (flags & lix::CompareIgnoreCase) != 0;
    std::int64_t at = cursor->offset;
    for (std::int64_t k = 0; k < length;) {
        // Running out of cursor text before second is used up counts as a mismatch.
        if (at >= cursor->length) return 1;
        const utf8::Character want = utf8::decode(second, length, k);
        const utf8::Character have = utf8::decode(cursor->text, cursor->length, at);
        // The comparison goes character by character rather than byte by byte, so case folding may
        // pair characters of different widths.
        const bool same = ignoreCase ? folded(want.code) == folded(have.code) : want.code == have.code;
        if (!same) return 1;
        k += want.width;
        at += have.width;
    }
    return 0;
}

// Returns the width in bytes of the character read, or 0 when the cursor is off a character or c
// is null.
std::int64_t readCharacter(EncodingObject*, const CharacterCursor* cursor, CharacterCode* c) {
    if (!onCharacter(cursor) || c == nullptr) return 0;
    const utf8::Character ch = utf8::decode(cursor->text, cursor->length, cursor->offset);
    *c = ch.code;
    return ch.width;
}

// The fourth argument is ignored. Returns 0 on success, or 1 when count is null or text is missing
// for a positive length; a length of 0 or less gives a count of 0.
std::int64_t countCharacters(EncodingObject*, const std::uint8_t* text, std::int64_t length,
                             std::int64_t, std::int64_t* count) {
    if (count == nullptr || (length > 0 && text == nullptr)) return 1;
    *count = length > 0 ? utf8::count(text, length) : 0;
    return 0;
}

// A modifier list of blanks only has nothing to read.
std::int64_t listTest(EncodingObject*, const std::uint8_t* list, std::int64_t length) {
    // Only the byte ' ' counts as a blank. A null or empty list also reports 1.
    if (!validText(list, length)) return 1;
    for (std::int64_t i = 0; i < length; ++i)
        if (list[i] != ' ') return 0;
    return 1;
}

// code is a mask of class bits and any shared bit accepts the character; for example, 0x104
// accepts letters and digits.
std::int64_t classTest(EncodingObject*, CharacterCode c, std::int64_t code) {
    return (utf8ClassBits(c) & static_cast<std::uint64_t>(code)) != 0 ? 1 : 0;
}

// Only the two case questions are answered; any other question gets 0.
std::int64_t caseKind(EncodingObject*, CharacterCode c, std::int64_t question) {
    const std::uint32_t bits = utf8ClassBits(c);
    if (question == lix::CaseKindUpper) return (bits & 0x01) != 0;
    if (question == lix::CaseKindLower) return (bits & 0x02) != 0;
    return 0;
}

}  // namespace

std::uint32_t utf8ClassBits(char32_t code) {
    // Escapes and codes above U+10FFFF get no bits, so every class test and case question rejects
    // them.
    if (utf8::isEscape(code) || code > 0x10FFFF) return 0;
    const auto c = static_cast<UChar32>(code);
    std::uint32_t bits = 0;
    if (u_isupper(c)) bits |= 0x01;
    if (u_islower(c)) bits |= 0x02;
    if (u_isdigit(c)) bits |= 0x04;
    if (u_isspace(c)) bits |= 0x08;
    if (u_ispunct(c)) bits |= 0x10;
    // 0x20 comes from the space-separator category, so the space character gets both 0x08 and
    // 0x20.
    if (u_charType(c) == U_SPACE_SEPARATOR) bits |= 0x20;
    if (u_iscntrl(c)) bits |= 0x40;
    if (u_hasBinaryProperty(c, UCHAR_HEX_DIGIT)) bits |= 0x80;
    if (u_isalpha(c)) bits |= 0x100;
    if (u_isgraph(c)) bits |= 0x200;
    return bits;
}

void makeUtf8EncodingObject(lix::EncodingObject& object, std::int32_t kind) {
    // The object is reset first so that fields not set below keep their default values.
    object = lix::EncodingObject{};
    object.encodingKind = kind;
    object.multibyte = Utf8MaxCharacterBytes;
    object.listPosition = &listPosition;
    object.lowercase = &lowercase;
    object.uppercase = &uppercase;
    object.moveCursor = &moveCursor;
    object.compareAtCursor = &compareAtCursor;
    object.readCharacter = &readCharacter;
    object.countCharacters = &countCharacters;
    object.listTest = &listTest;
    // One classTest serves every class slot, because the caller's code argument picks which bits
    // matter.
    object.classTestLetters = &classTest;
    object.caseKind = &caseKind;
    object.classTestControls = &classTest;
    object.classTestSpace = &classTest;
    object.classTestHex = &classTest;
    object.classTestGraphic = &classTest;
}

}  // namespace hostsim
