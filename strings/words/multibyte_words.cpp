#include "strings/words/multibyte_words.h"

#include <array>
#include <string_view>

#include "host/arguments.h"
#include "host/encoding.h"
#include "host/host.h"
#include "strings/common/multibyte.h"
#include "strings/common/quoted_sections.h"
#include "strings/words/descriptors.h"
#include "strings/words/word_count.h"
#include "strings/words/word_find.h"
#include "strings/words/word_options.h"

namespace lix {

namespace {

// Token bytes. Each pair (2p, 2p + 1) stands for one identity, the odd byte
// for a character that is a delimiter; the two pairs that hold a quote byte
// are left out, so that with Q the quote characters can be the quote bytes
// themselves. Identity 0 is every character the word does not hold.
constexpr int TokenPairs = 128;
constexpr bool PairHoldsQuote(int p) noexcept {
    return IsQuote(static_cast<std::uint8_t>(2 * p)) || IsQuote(static_cast<std::uint8_t>(2 * p + 1));
}
constexpr int UsablePairs() noexcept {
    int n = 0;
    for (int p = 0; p < TokenPairs; ++p) n += PairHoldsQuote(p) ? 0 : 1;
    return n;
}
constexpr int MaxIdentities = UsablePairs();  // the word's characters and "any other"
static_assert(MaxIdentities == 126);

// Characters as tokens: the delimiter test of the call, the quote characters
// with Q, and the identities of the word's characters.
class Tokenizer {
public:
    Tokenizer(EncodingObject* object, const ModifierFlags& flags, const MultibyteSet& set,
              bool invert) noexcept
        : object_(object), set_(set), invert_(invert), ignoreCase_(flags[ModifierSlot::I] != 0),
          quoted_(flags[ModifierSlot::Q] != 0) {
        int pair = 0;
        for (int p = 0; p < TokenPairs; ++p) {
            if (PairHoldsQuote(p)) continue;
            const auto even = static_cast<std::uint8_t>(2 * p);
            pairByte_[static_cast<std::size_t>(pair++)] = even;
            delimiters_[even] = 0;
            delimiters_[even + 1u] = 1;
            fold_[even] = fold_[even + 1u] = even;
        }
        fold_[QuotationMark] = QuotationMark;
        fold_[Apostrophe] = Apostrophe;
        if (quoted_) {
            haveQuotes_ = CharacterCodeOf(object, static_cast<char>(QuotationMark), &quotationMark_) &&
                          CharacterCodeOf(object, static_cast<char>(Apostrophe), &apostrophe_);
        }
    }

    // Tokens for each character of `text` into `out`; the word's characters
    // are given identities as they come (`learn`), the text's are looked up.
    // With `keys`, also the form in which each character is compared.
    std::int32_t tokenize(const MultibyteText& text, std::uint8_t* out, bool learn,
                          CharacterCode* keys = nullptr) noexcept {
        CharacterCursor cursor = CursorOver(text);
        std::int32_t n = 0;
        std::int64_t position = host::moveCursor(object_, &cursor, 0, CursorForward);
        for (; position != CursorExhausted && n < text.characters;
             position = host::moveCursor(object_, &cursor, 0, CursorForward)) {
            CharacterCode c = 0;
            if (!host::readCharacter(object_, &cursor, &c)) break;
            const CharacterCode key = ignoreCase_ ? host::lowercase(object_, host::uppercase(object_, c)) : c;
            if (keys != nullptr) keys[n] = key;
            out[n++] = token(c, key, learn);
        }
        return n;
    }

    const DelimiterTable& delimiters() const noexcept { return delimiters_; }
    const std::uint8_t* fold() const noexcept { return fold_.data(); }

    // Whether the word held more distinct characters than there are
    // identities, so that equal tokens no longer mean equal characters.
    bool overflowed() const noexcept { return overflowed_; }

private:
    std::uint8_t token(CharacterCode c, CharacterCode key, bool learn) noexcept {
        if (quoted_ && haveQuotes_) {
            if (c == quotationMark_) return QuotationMark;
            if (c == apostrophe_) return Apostrophe;
        }
        const bool delimiter = set_.contains(c) != invert_;
        return static_cast<std::uint8_t>(pairByte_[static_cast<std::size_t>(identity(key, learn))] +
                                         (delimiter ? 1 : 0));
    }

    // The word's characters by the form they are compared in (with I, a
    // case-blind one).
    int identity(CharacterCode c, bool learn) noexcept {
        for (int k = 1; k < identities_; ++k) {
            if (codes_[static_cast<std::size_t>(k)] == c) return k;
        }
        // A word of more distinct characters than there are token pairs
        // gives the rest one shared identity, which every character the word
        // does not hold then shares too; the search then confirms each
        // match by the characters themselves.
        if (overflowed_) return MaxIdentities - 1;
        if (!learn) return 0;
        if (identities_ == MaxIdentities) {
            overflowed_ = true;
            return MaxIdentities - 1;
        }
        codes_[static_cast<std::size_t>(identities_)] = c;
        return identities_++;
    }

    EncodingObject* object_;
    const MultibyteSet& set_;
    bool invert_;
    bool ignoreCase_;
    bool quoted_;
    bool haveQuotes_ = false;
    CharacterCode quotationMark_ = 0;
    CharacterCode apostrophe_ = 0;
    std::array<std::uint8_t, MaxIdentities> pairByte_{};
    std::array<CharacterCode, MaxIdentities> codes_{};
    int identities_ = 1;
    bool overflowed_ = false;
    DelimiterTable delimiters_{};
    std::array<std::uint8_t, 256> fold_{};
};

// Scratch room for the tokens of `characters` characters.
std::uint8_t* TokenRoom(host::Scratch& scratch, std::int64_t characters) noexcept {
    return static_cast<std::uint8_t*>(
        scratch.allocate(static_cast<std::uint64_t>(characters > 0 ? characters : 1)));
}

// Scratch room for the compared forms of `characters` characters.
CharacterCode* KeyRoom(host::Scratch& scratch, std::int64_t characters) noexcept {
    return static_cast<CharacterCode*>(scratch.allocate(
        static_cast<std::uint64_t>(characters > 0 ? characters : 1) * sizeof(CharacterCode)));
}

// The compared forms of the text's and the word's characters, by which a
// match of overflowed tokens is confirmed.
struct CharacterKeys {
    const CharacterCode* text = nullptr;
    const CharacterCode* word = nullptr;
};

bool SameCharacters(const void* context, std::int32_t textStart, std::int32_t wordStart,
                    std::int32_t m) noexcept {
    const auto* keys = static_cast<const CharacterKeys*>(context);
    for (std::int32_t k = 0; k < m; ++k) {
        if (keys->text[textStart + k] != keys->word[wordStart + k]) return false;
    }
    return true;
}

}  // namespace

std::uint32_t CountWMultibyte(ArgumentBlock* block, EncodingObject* object, double* result) noexcept {
    const Arguments args(block);
    ArgumentRoles roles = Function::COUNTW.fixedRoles;
    if (!args.present(roles.list)) roles.list = NoArgument;  // the default delimiters then, with one argument
    MultibyteArguments in;
    ModifierFlags flags;
    MultibyteArgumentReader(block, object, roles, LayoutKind::Count, Function::COUNTW, in, flags);
    if (in.text.untrimmedCharacters <= 0) {
        *result = 0;
        return StatusOk;
    }
    const MultibyteSet set(object, flags, in.list);
    if (!set.ready()) return StatusNoMemory;
    Tokenizer tokenizer(object, flags, set, flags[ModifierSlot::K] != 0);
    host::Scratch scratch;
    std::uint8_t* tokens = TokenRoom(scratch, in.text.characters);
    if (tokens == nullptr) return StatusNoMemory;
    const std::int32_t n = tokenizer.tokenize(in.text, tokens, false);

    CountWOptions options{};
    options.backward = flags[ModifierSlot::Backward];
    options.multiple = flags[ModifierSlot::M];
    options.quoted = flags[ModifierSlot::Q];
    options.table = tokenizer.delimiters();
    *result = static_cast<double>(CountWords(tokens, n, options));
    return StatusOk;
}

namespace {

// FINDW's accepted kinds of arguments ('2' character, '1' numeric) and the
// roles they give the optional ones: C character list, M modifier list, S start.
struct FindWSignature {
    std::string_view kinds;
    std::string_view roles;
};
constexpr FindWSignature FindWSignatures[] = {
    {"22", ""},       {"222", "C"}, {"2222", "CM"}, {"22221", "CMS"}, {"2221", "CS"},
    {"22212", "CSM"}, {"221", "S"}, {"2212", "SC"}, {"22122", "SCM"},
};

// The roles of a FINDW call's arguments, or false with the argument to mark
// (NoArgument: none).
bool FindWRoles(const Arguments& args, ArgumentRoles& roles, int& mark) noexcept {
    mark = NoArgument;
    const int n = args.count();
    char kinds[6] = {};
    const int known = n < 6 ? (n > 0 ? n : 0) : 6;  // no accepted signature is longer than five
    for (int i = 0; i < known; ++i) kinds[i] = args.isNumeric(i) ? '1' : '2';
    const std::string_view signature(kinds, static_cast<std::size_t>(known));
    for (const FindWSignature& s : FindWSignatures) {
        if (signature != s.kinds) continue;
        roles = Function::FINDW.fixedRoles;
        for (std::size_t k = 0; k < s.roles.size(); ++k) {
            const int index = Function::FINDW.firstOptional + static_cast<int>(k);
            (s.roles[k] == 'C' ? roles.list : s.roles[k] == 'M' ? roles.modifiers : roles.start) = index;
        }
        return true;
    }
    // As on the single-byte path, the argument that is one too many is
    // marked: a second numeric, or a third character argument.
    int numeric = 0, character = 0;
    for (int i = Function::FINDW.firstOptional; i < n; ++i) {
        if (args.isNumeric(i) ? ++numeric > 1 : ++character > 2) {
            mark = i;
            break;
        }
    }
    if (mark == NoArgument && n >= 2 && args.isNumeric(1)) mark = 1;
    if (mark == NoArgument && n >= 1 && args.isNumeric(0)) mark = 0;
    return false;
}

}  // namespace

std::uint32_t FindWMultibyte(ArgumentBlock* block, EncodingObject* object, double* result) noexcept {
    const Arguments args(block);
    ArgumentRoles roles;
    int mark = NoArgument;
    if (!FindWRoles(args, roles, mark)) {
        if (mark != NoArgument) return args.reject(mark);
        return StatusInvalidArgument;
    }
    MultibyteArguments in;
    ModifierFlags flags;
    MultibyteArgumentReader(block, object, roles, LayoutKind::Find, Function::FINDW, in, flags);
    if (in.text.untrimmedCharacters <= 0) {
        *result = 0;
        return StatusOk;
    }
    StartPosition start;
    if (in.hasStart) start = StartFrom(in.start, static_cast<std::int32_t>(in.text.untrimmedCharacters));
    if (start.beyond) {
        *result = 0;
        return StatusOk;
    }

    // The multibyte scans invert with K only; V is read and does nothing.
    const MultibyteSet set(object, flags, in.list);
    if (!set.ready()) return StatusNoMemory;
    Tokenizer tokenizer(object, flags, set, flags[ModifierSlot::K] != 0);
    host::Scratch scratch;
    std::uint8_t* wordTokens = TokenRoom(scratch, in.second.characters);
    std::uint8_t* textTokens = TokenRoom(scratch, in.text.characters);
    if (wordTokens == nullptr || textTokens == nullptr) return StatusNoMemory;
    const Text word{wordTokens, tokenizer.tokenize(in.second, wordTokens, true)};
    MatchConfirmation confirm;
    CharacterKeys keys;
    CharacterCode* textKeys = nullptr;
    if (tokenizer.overflowed()) {
        // Tokens no longer tell the word's characters apart: keep the
        // characters' compared forms too (the word's tokens come out the same
        // a second time) and confirm every match with them.
        CharacterCode* wordKeys = KeyRoom(scratch, in.second.characters);
        textKeys = KeyRoom(scratch, in.text.characters);
        if (wordKeys == nullptr || textKeys == nullptr) return StatusNoMemory;
        tokenizer.tokenize(in.second, wordTokens, true, wordKeys);
        keys = {textKeys, wordKeys};
        confirm = {&SameCharacters, &keys};
    }
    const Text text{textTokens, tokenizer.tokenize(in.text, textTokens, false, textKeys)};
    // I is in the tokens already; the fold map makes a delimiter token equal
    // to the non-delimiter token of the same character.
    FindWOptions options{};
    options.backward = flags[ModifierSlot::Backward];
    options.numbered = flags[ModifierSlot::E];
    options.quoted = flags[ModifierSlot::Q];
    options.stripWord = flags[ModifierSlot::R];
    options.multiple = flags[ModifierSlot::M];
    options.table = tokenizer.delimiters();
    *result = static_cast<double>(FindWholeWord(text, word, start, options, tokenizer.fold(), confirm));
    return StatusOk;
}

}  // namespace lix
