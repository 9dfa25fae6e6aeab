// Typed wrappers over the services of the session encoding's EncodingObject,
// one per service word. The multibyte paths reach the object only through these.
#pragma once

#include <cstdint>

#include "host/records.h"

namespace lix::host {

// 0-based character index of c in the encoded list, or -1.
inline std::int64_t listPosition(EncodingObject* object, const std::uint8_t* list,
                                 std::int64_t length, CharacterCode c) noexcept {
    return object->listPosition(object, list, length, c);
}

inline CharacterCode lowercase(EncodingObject* object, CharacterCode c) noexcept {
    return object->lowercase(object, c);
}
inline CharacterCode uppercase(EncodingObject* object, CharacterCode c) noexcept {
    return object->uppercase(object, c);
}

// Sets the cursor on character `position` (> 0), or moves it one character in
// `direction` (position 0). The new position, or CursorExhausted.
inline std::int64_t moveCursor(EncodingObject* object, CharacterCursor* cursor,
                               std::int64_t position, std::int64_t direction) noexcept {
    return object->moveCursor(object, cursor, position, direction);
}

// Whether the text at the cursor begins with `second`.
inline bool matchesAtCursor(EncodingObject* object, const CharacterCursor* cursor,
                            const std::uint8_t* second, std::int64_t length,
                            bool ignoreCase) noexcept {
    return object->compareAtCursor(object, cursor, second, length,
                                   ignoreCase ? CompareIgnoreCase : 0) == 0;
}

// The character at the cursor; false when the cursor is on none.
inline bool readCharacter(EncodingObject* object, const CharacterCursor* cursor,
                          CharacterCode* c) noexcept {
    return object->readCharacter(object, cursor, c) > 0;
}

// The number of characters of a text; false when the object cannot count them.
inline bool countCharacters(EncodingObject* object, const std::uint8_t* text, std::int64_t length,
                            std::int64_t* count) noexcept {
    return object->countCharacters(object, text, length, 0, count) == 0;
}

// Whether a modifier list can be passed over unread.
inline bool listAccepted(EncodingObject* object, const std::uint8_t* list,
                         std::int64_t length) noexcept {
    return object->listTest(object, list, length) != 0;
}

inline bool isUppercase(EncodingObject* object, CharacterCode c) noexcept {
    return object->caseKind(object, c, CaseKindUpper) != 0;
}
inline bool isLowercase(EncodingObject* object, CharacterCode c) noexcept {
    return object->caseKind(object, c, CaseKindLower) != 0;
}

// The class tests, each through the word that answers its code.
inline bool isAlphabetic(EncodingObject* object, CharacterCode c) noexcept {
    return object->classTestLetters(object, c, CharacterClassCode::Alphabetic) != 0;
}
inline bool isPunctuation(EncodingObject* object, CharacterCode c) noexcept {
    return object->classTestLetters(object, c, CharacterClassCode::Punctuation) != 0;
}
inline bool isPrintable(EncodingObject* object, CharacterCode c) noexcept {
    return object->classTestLetters(object, c, CharacterClassCode::Printable) != 0;
}
inline bool isControl(EncodingObject* object, CharacterCode c) noexcept {
    return object->classTestControls(object, c, CharacterClassCode::Control) != 0;
}
inline bool isDigit(EncodingObject* object, CharacterCode c) noexcept {
    return object->classTestControls(object, c, CharacterClassCode::Digit) != 0;
}
inline bool isSpace(EncodingObject* object, CharacterCode c) noexcept {
    return object->classTestSpace(object, c, CharacterClassCode::Space) != 0;
}
inline bool isHexDigit(EncodingObject* object, CharacterCode c) noexcept {
    return object->classTestHex(object, c, CharacterClassCode::HexDigit) != 0;
}
inline bool isGraphic(EncodingObject* object, CharacterCode c) noexcept {
    return object->classTestGraphic(object, c, CharacterClassCode::Graphic) != 0;
}

}  // namespace lix::host
