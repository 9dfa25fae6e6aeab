// Pieces shared by the edit-distance functions (COMPLEV, COMPGED): the
// working strings, the scan of the optional arguments (cutoffs and modifier
// lists in any order) and the decoding of name literals.
#pragma once

#include <cstdint>

#include "host/arguments.h"
#include "strings/common/argument_reader.h"

namespace lix {

inline constexpr std::int32_t NameBufferBytes = 32;

// One of the two strings being compared: the argument's own text, a later
// start of it (modifier L) or its decoded name literal in nameBuffer
// (modifier N). The argument's text is never written.
struct EditString {
    const std::uint8_t* data = nullptr;
    std::int32_t length = 0;
    std::uint8_t nameBuffer[NameBufferBytes];
};

// The two strings of an edit-distance call, as their arguments give them.
inline void ReadEditStrings(const Arguments& args, EditString (&strings)[2]) noexcept {
    for (int i = 0; i < 2; ++i) {
        const Text text = args.text(i);
        strings[i].data = text.data;
        strings[i].length = text.length;
    }
}

struct EditOptions {
    std::int64_t cutoff = 0;
    bool ignoreCase = false;
};

// Decodes a name literal ('...'N or "..."N, the quote doubled inside) of at
// most 32 decoded bytes into buffer. Returns the decoded length, or -1 when
// the text (without trailing blanks) is no such literal; the buffer may then
// hold anything. `upper` is the UppercaseMap.
std::int32_t DecodeNameLiteral(const std::uint8_t* text, std::int32_t length,
                               std::uint8_t* buffer, const std::uint8_t* upper) noexcept;

// What a modifier letter (upper case, one the function knows) does to one
// string: L skips its leading blanks, N replaces it by its decoded name
// literal when it is one. I and N also set ignoreCase, which the caller
// keeps; the other letters leave the string alone. Host-free: a caller that
// prepares one string for many comparisons applies it to that string alone.
void ApplyEditLetter(char letter, EditString& s, const std::uint8_t* upper) noexcept;

// The end of a modifier list that held ':': the longer string keeps as many
// leading bytes as the shorter has, at least one (two empty strings stay empty).
void TruncateToShorter(std::int32_t& length1, std::int32_t& length2) noexcept;

// Applies one modifier list to the strings at once, each letter as it is read.
void ApplyEditModifiers(Text list, EditString (&strings)[2], bool& ignoreCase,
                        const FunctionDescriptor& function) noexcept;

// Walks the arguments from the third to the last: character arguments are
// modifier lists, applied at once; the others are cutoffs. `ceiling` is the
// cutoff without a cutoff argument and the largest one. Returns StatusOk, or
// StatusInvalidArgument with the offending cutoff marked.
std::uint32_t ScanEditArguments(const Arguments& args, EditString (&strings)[2],
                                std::int64_t ceiling, const FunctionDescriptor& function,
                                EditOptions& options) noexcept;

}  // namespace lix
