#include "strings/common/multibyte.h"

#include <algorithm>
#include <cstring>

#include "host/encoding.h"
#include "host/host.h"
#include "session/session_record.h"
#include "strings/common/name_chars.h"

namespace lix {

EncodingObject* MultibyteEncodingFor(ArgumentBlock* block) noexcept {
    const Arguments args(block);
    if (!args.present(0) || !args.isEncoded(0)) return nullptr;
    EncodingObject* object = host::encodingObject();
    if (object == nullptr || object->multibyte == 0) return nullptr;
    const Text text = args.text(0);
    if (object->encodingKind == EncodingKindHighBit) {
        for (std::int32_t i = 0; i < text.length; ++i) {
            if (text.data[i] >= 0x80) return object;
        }
        return nullptr;
    }
    std::int64_t characters = 0;
    if (!host::countCharacters(object, text.data, text.length, &characters)) return nullptr;
    return characters < text.length ? object : nullptr;
}

EncodingObject* MultibyteEncodingForCall(ArgumentBlock* block) noexcept {
    return host::multibyteSession() ? MultibyteEncodingFor(block) : nullptr;
}

namespace {

// The letters the reader knows, for every function; a blank among them is
// taken and ignored.
constexpr char ReaderLetters[] = "ABCDFGHIKLMNOPQSTUVWXER: ";
constexpr std::int64_t ReaderLetterCount = sizeof ReaderLetters - 1;

// The slot of each of the reader's letters.
int SlotOf(char letter) noexcept {
    switch (letter) {
        case 'A': return ModifierSlot::A;
        case 'B': return ModifierSlot::Backward;
        case 'C': return ModifierSlot::C;
        case 'D': return ModifierSlot::D;
        case 'E': return ModifierSlot::E;
        case 'F': return ModifierSlot::F;
        case 'G': return ModifierSlot::G;
        case 'H': return ModifierSlot::H;
        case 'I': return ModifierSlot::I;
        case 'K': return ModifierSlot::K;
        case 'L': return ModifierSlot::L;
        case 'M': return ModifierSlot::M;
        case 'N': return ModifierSlot::N;
        case 'O': return ModifierSlot::O;
        case 'P': return ModifierSlot::P;
        case 'Q': return ModifierSlot::Q;
        case 'R': return ModifierSlot::R;
        case 'S': return ModifierSlot::S;
        case 'T': return ModifierSlot::T;
        case 'U': return ModifierSlot::U;
        case 'V': return ModifierSlot::V;
        case 'W': return ModifierSlot::W;
        case 'X': return ModifierSlot::X;
        default: return ModifierSlot::Colon;  // ':', the only other letter
    }
}

// Fixed lists of the class letters and of the membership rule.
// (F and N take the name classes, the default delimiters are the session's.)
constexpr std::string_view TabList = "\t";
constexpr std::string_view PunctuationSymbols = "`+$=|<>^~";

// The largest start position the reader takes as given.
constexpr double LargestStart = 2147483647.0;

const std::uint8_t* Bytes(const char* text) noexcept { return reinterpret_cast<const std::uint8_t*>(text); }

// Walks the modifier list character by character, each looked up by its
// upper case among the reader's letters (as text of the session encoding).
void ReadModifiers(EncodingObject* object, Text list, const FunctionDescriptor& function,
                   ModifierFlags& flags) noexcept {
    const FunctionDescriptor reader{.name = function.name, .letters = ReaderLetters};
    const std::int64_t lettersLength = AsciiLengthInEncoding(object, ReaderLetters);
    CharacterCursor cursor = CursorOver(list.data, list.length);
    auto next = [&](ModifierCharacter& m) noexcept {
        const std::int64_t position = host::moveCursor(object, &cursor, 0, CursorForward);
        CharacterCode c = 0;
        if (position == CursorExhausted || !host::readCharacter(object, &cursor, &c)) return false;
        const CharacterCode upper = host::uppercase(object, c);
        const std::int64_t index = host::listPosition(object, Bytes(ReaderLetters), lettersLength, upper);
        m = {upper, index >= 0 && index < ReaderLetterCount ? ReaderLetters[index] : '\0', position};
        return true;
    };
    WalkModifierCharacters(next, reader, [&](char letter, std::int64_t position) noexcept {
        const int slot = SlotOf(letter);
        // L and N keep their position in the list, as long as it fits the slot.
        const bool positional = slot == ModifierSlot::L || slot == ModifierSlot::N;
        flags[static_cast<std::size_t>(slot)] =
            positional ? static_cast<std::uint8_t>(position < 255 ? position : 255) : 1;
    });
}

// The text of argument `index` (NoArgument or absent: empty), measured.
MultibyteText Measure(EncodingObject* object, const Arguments& args, int index, bool trim) noexcept {
    MultibyteText text;
    if (!args.present(index)) return text;
    const Text value = args.text(index);
    if (value.length <= 0) return text;
    text.data = value.data;
    text.bytes = text.untrimmedBytes = value.length;
    if (!host::countCharacters(object, text.data, text.bytes, &text.characters)) text.characters = 0;
    text.untrimmedCharacters = text.characters;
    if (trim) {
        text.characters = LastNonBlank(object, text, 1, text.characters);
        text.bytes = EndOffset(object, text, text.characters);
    }
    return text;
}

}  // namespace

void MultibyteArgumentReader(ArgumentBlock* block, EncodingObject* object, const ArgumentRoles& roles,
                             LayoutKind kind, const FunctionDescriptor& function, MultibyteArguments& out,
                             ModifierFlags& flags) noexcept {
    const Arguments args(block);
    out = MultibyteArguments{};
    flags.fill(0);
    if (args.present(roles.modifiers)) {
        const Text list = args.text(roles.modifiers);
        if (list.length > 0 && !host::listAccepted(object, list.data, list.length)) {
            ReadModifiers(object, list, function, flags);
        }
    }
    const bool trim = flags[ModifierSlot::T] != 0;
    out.text = Measure(object, args, roles.text, trim);
    out.second = Measure(object, args, roles.second, trim);
    out.list = Measure(object, args, roles.list, trim);
    if (roles.list == NoArgument) {
        const int n = args.count();
        if ((kind == LayoutKind::Count && n == 1) || (kind == LayoutKind::Find && (n == 2 || n == 3))) {
            flags[ModifierSlot::DefaultDelimiters] = 1;
        }
    }
    if (args.present(roles.start)) {
        // A missing start, or one past the 32-bit range, starts at the first
        // character; a negative one searches backward.
        out.hasStart = true;
        out.start = args.number(roles.start);
        if (host::isMissing(out.start) || out.start > LargestStart) out.start = 1;
        if (out.start < 0) flags[ModifierSlot::Backward] = 1;
    }
}

// ---------------------------------------------------------------- cursors

std::int64_t AsciiLengthInEncoding(EncodingObject* object, std::string_view ascii) noexcept {
    const auto length = static_cast<std::int64_t>(ascii.size());
    for (const char c : ascii) {
        if (static_cast<std::uint8_t>(c) >= 0x80) return 0;
    }
    if (object->encodingKind == EncodingKindHighBit || length == 0) return length;
    std::int64_t characters = 0;
    return host::countCharacters(object, Bytes(ascii.data()), length, &characters) && characters == length ? length
                                                                                                            : 0;
}

bool CharacterCodeOf(EncodingObject* object, char c, CharacterCode* code) noexcept {
    const char text[2] = {c, 0};
    if (AsciiLengthInEncoding(object, std::string_view(text, 1)) != 1) return false;
    CharacterCursor cursor = CursorOver(Bytes(text), 1);
    return host::moveCursor(object, &cursor, 1, CursorForward) == 1 &&
           host::readCharacter(object, &cursor, code);
}

std::int64_t LastNonBlank(EncodingObject* object, const MultibyteText& text, std::int64_t first,
                          std::int64_t last) noexcept {
    CharacterCode blank = 0;
    if (last < first || !CharacterCodeOf(object, ' ', &blank)) return last;
    CharacterCursor cursor = CursorOver(text.data, text.untrimmedBytes);
    if (host::moveCursor(object, &cursor, last, CursorForward) != last) return last;
    while (last >= first) {
        CharacterCode c = 0;
        if (!host::readCharacter(object, &cursor, &c) || c != blank) break;
        --last;
        if (last < first || host::moveCursor(object, &cursor, 0, CursorBackward) == CursorExhausted) break;
    }
    return last;
}

std::int64_t EndOffset(EncodingObject* object, const MultibyteText& text, std::int64_t position) noexcept {
    if (position <= 0) return 0;
    CharacterCursor cursor = CursorOver(text.data, text.untrimmedBytes);
    if (host::moveCursor(object, &cursor, position, CursorForward) != position) return text.untrimmedBytes;
    return cursor.offset + cursor.width;
}

// ------------------------------------------------------------- membership

void MultibyteSet::FixedList::use(EncodingObject* object, std::string_view ascii) noexcept {
    bytes = Bytes(ascii.data());
    length = AsciiLengthInEncoding(object, ascii);
}

bool MultibyteSet::FixedList::inList(EncodingObject* object, CharacterCode c) const noexcept {
    return length > 0 && host::listPosition(object, bytes, length, c) >= 0;
}

MultibyteSet::MultibyteSet(EncodingObject* object, const ModifierFlags& flags, const MultibyteText& list) noexcept
    : object_(object), flags_(flags), list_(list) {
    using namespace ModifierSlot;
    if (flags[F] != 0) namesF_.use(object, NameStartCharacters);
    if (flags[N] != 0) namesN_.use(object, NameCharacters);
    if (flags[H] != 0) tab_.use(object, TabList);
    if (flags[P] != 0) symbols_.use(object, PunctuationSymbols);
    if (flags[ModifierSlot::DefaultDelimiters] != 0) delimiters_.use(object, lix::DefaultDelimiters);
    readList();
}

void MultibyteSet::readList() noexcept {
    if (list_.bytes <= 0 || list_.characters <= 0) return;
    const auto room = static_cast<std::uint64_t>(list_.characters) * sizeof(CharacterCode);
    auto* codes = static_cast<CharacterCode*>(scratch_.allocate(room));
    if (codes == nullptr) {
        lacksRoom_ = true;
        return;
    }
    std::int64_t characters = 0;
    std::int64_t high = 0;
    CharacterCursor cursor = CursorOver(list_);
    for (std::int64_t position = host::moveCursor(object_, &cursor, 0, CursorForward); position != CursorExhausted;
         position = host::moveCursor(object_, &cursor, 0, CursorForward)) {
        // A list of more characters than were counted is asked as it stands.
        if (characters++ == list_.characters) return;
        CharacterCode c = 0;
        if (!host::readCharacter(object_, &cursor, &c)) continue;
        if (c < 256) {
            lowCodes_[c >> 6] |= std::uint64_t{1} << (c & 63);
        } else {
            codes[high++] = c;
        }
    }
    std::sort(codes, codes + high);
    highCodes_ = codes;
    highCount_ = std::unique(codes, codes + high) - codes;
    listRead_ = true;
}

bool MultibyteSet::inList(CharacterCode c) const noexcept {
    if (!listRead_) return host::listPosition(object_, list_.data, list_.bytes, c) >= 0;
    if (c < 256) return (lowCodes_[c >> 6] >> (c & 63) & 1) != 0;
    return std::binary_search(highCodes_, highCodes_ + highCount_, c);
}

bool MultibyteSet::contains(CharacterCode c) const noexcept {
    using namespace ModifierSlot;
    EncodingObject* const o = object_;
    const auto on = [&](int slot) { return flags_[static_cast<std::size_t>(slot)] != 0; };
    if (list_.bytes > 0) {
        if (inList(c)) return true;
        if (on(I)) {
            CharacterCode other = c;
            if (host::isUppercase(o, c)) {
                other = host::lowercase(o, c);
            } else if (host::isLowercase(o, c)) {
                other = host::uppercase(o, c);
            }
            if (other != c && inList(other)) return true;
        }
    }
    if (on(U) && host::isUppercase(o, c)) return true;
    if (on(L) && host::isLowercase(o, c)) return true;
    if (on(A) && host::isAlphabetic(o, c)) return true;
    if (on(C) && host::isControl(o, c)) return true;
    if (on(D) && host::isDigit(o, c)) return true;
    if (on(G) && host::isGraphic(o, c)) return true;
    if (on(S) && host::isSpace(o, c)) return true;
    if (on(W) && host::isPrintable(o, c)) return true;
    if (on(X) && host::isHexDigit(o, c)) return true;
    if (on(P) && (host::isPunctuation(o, c) || symbols_.inList(o, c))) return true;
    if (on(F) && namesF_.inList(o, c)) return true;
    if (on(N) && namesN_.inList(o, c)) return true;
    if (on(H) && tab_.inList(o, c)) return true;
    return on(ModifierSlot::DefaultDelimiters) && delimiters_.inList(o, c);
}

}  // namespace lix
