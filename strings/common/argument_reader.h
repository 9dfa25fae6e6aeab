// How the string functions read their arguments and modifier lists. Each
// function has one FunctionDescriptor: its name, the modifier letters it
// knows and the arguments whose roles are fixed. The walker does what every
// modifier list shares (upper case, blanks, message 6 for a letter the
// function does not know) and hands each known letter to the function's own
// switch. The single-byte and multibyte paths of an entry say which argument
// plays which role the same way, with ArgumentRoles.
#pragma once

#include <cstdint>
#include <string_view>
#include <type_traits>

#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/messages.h"

namespace lix {

// The index of no argument.
inline constexpr int NoArgument = -1;

// Which argument (0-based) plays each role in one call; NoArgument where no
// argument does.
struct ArgumentRoles {
    int text = NoArgument;
    int second = NoArgument;     // substring, word or search word
    int list = NoArgument;       // character list
    int modifiers = NoArgument;  // modifier list
    int start = NoArgument;      // start position
};

// The class letters: each adds a whole class of bytes (or characters).
inline constexpr std::string_view ClassLetters = "ACDFGHLNPSUWX";

struct FunctionDescriptor {
    // The name message 6 (and any other message about the function) carries.
    const char* name = nullptr;
    // The modifier letters the function knows, upper case. A blank among
    // them is taken and ignored; without one a blank is an unknown letter.
    std::string_view letters = {};
    // The function knows the class letters too.
    bool classLetters = false;
    // The arguments whose roles do not depend on the call.
    ArgumentRoles fixedRoles = {};
    // The first of the optional arguments whose roles depend on their kinds,
    // or NoArgument.
    int firstOptional = NoArgument;
    // How a letter the function does not know is reported; null: message 6
    // with (name, the letter's upper case).
    void (*reportUnknown)(const char* name, std::int64_t letter) noexcept = nullptr;

    constexpr bool knows(std::int64_t upper) const noexcept {
        if (upper <= 0 || upper > 0x7F) return false;
        const char c = static_cast<char>(upper);
        return letters.find(c) != std::string_view::npos ||
               (classLetters && ClassLetters.find(c) != std::string_view::npos);
    }
};

inline void ReportUnknownModifier(const FunctionDescriptor& function, std::int64_t upper) noexcept {
    if (function.reportUnknown != nullptr) {
        function.reportUnknown(function.name, upper);
    } else {
        host::issueMessage(Message::UnknownModifier, function.name, upper);
    }
}

// One modifier as a walk meets it.
struct ModifierCharacter {
    std::int64_t upper = 0;    // its upper case: a byte through the UppercaseMap, or a character code
    char letter = 0;           // the letter it is among the function's letters, 0 when none
    std::int64_t position = 0; // its 1-based position in the list
};

// The shared part of every modifier walk. `next(m)` fills m with the next
// modifier of the list and returns false after the last. A modifier the
// function does not know is reported and otherwise ignored, a known blank
// is ignored, and every other known letter goes to apply(letter) or, when
// apply takes two arguments, apply(letter, position).
template <typename Next, typename Apply>
inline void WalkModifierCharacters(Next next, const FunctionDescriptor& function, Apply apply) noexcept {
    ModifierCharacter m;
    while (next(m)) {
        if (m.letter == 0) {
            ReportUnknownModifier(function, m.upper);
        } else if (m.letter != ' ') {
            if constexpr (std::is_invocable_v<Apply, char, std::int64_t>) {
                apply(m.letter, m.position);
            } else {
                apply(m.letter);
            }
        }
    }
}

// Walks a modifier list of bytes, each mapped through the UppercaseMap.
template <typename Apply>
inline void WalkModifiers(Text list, const FunctionDescriptor& function, Apply apply) noexcept {
    const std::uint8_t* upper = host::uppercaseMap();
    std::int32_t k = 0;
    WalkModifierCharacters(
        [&](ModifierCharacter& m) noexcept {
            if (k >= list.length) return false;
            const std::uint8_t c = upper[list.data[k++]];
            m = {c, function.knows(c) ? static_cast<char>(c) : '\0', k};
            return true;
        },
        function, apply);
}

// The fixed roles, then the optional arguments from `firstOptional` on by
// kind: a numeric one is the start position, any other the modifier list
// (FIND, FINDC, FINDLEV). Two are one of each in either order; arguments
// after them are not read. Returns the index of the second when both are of
// one kind (the caller refuses it), else NoArgument.
inline int SortOptionalByKind(const Arguments& args, const FunctionDescriptor& function,
                              ArgumentRoles& roles) noexcept {
    roles = function.fixedRoles;
    const int first = function.firstOptional;
    if (args.count() <= first) return NoArgument;
    auto place = [&](int i) { (args.isNumeric(i) ? roles.start : roles.modifiers) = i; };
    place(first);
    if (args.count() == first + 1) return NoArgument;
    if (args.isNumeric(first) == args.isNumeric(first + 1)) return first + 1;
    place(first + 1);
    return NoArgument;
}

}  // namespace lix
