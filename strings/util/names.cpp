// NameLiteral, NameIsValid and NameCheckCode.
#include <cstring>

#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/messages.h"
#include "strings/common/name_rules.h"
#include "strings/common/quoting.h"
#include "strings/common/result_room.h"
#include "strings/common/trimmed_length.h"
#include "strings/util/util.h"

namespace lix {

namespace {

// Room the host's option service gets for the default naming option.
constexpr std::int64_t OptionRoom = 32;

struct Keyword {
    const char* text;
    NameRule rule;
};
// In matching order: an abbreviation selects the first keyword it begins.
constexpr Keyword Keywords[] = {
    {"V7", NameRule::General},  {"LONG", NameRule::General},   {"UPCASE", NameRule::Upper},
    {"ANY", NameRule::Any},     {"ANYLONG", NameRule::Any},    {"V6", NameRule::Short},
    {"NLITERAL", NameRule::NameLiteral},
};

// Walks the option text: a byte whose upper case is the keyword's next letter
// takes that letter, a blank is skipped, any other byte ends the walk (a
// match when the keyword is used up). The end of the text is a match.
bool MatchesKeyword(const std::uint8_t* option, std::int64_t n, const char* keyword,
                    const std::uint8_t* upper) noexcept {
    const char* k = keyword;
    for (std::int64_t i = 0; i < n; ++i) {
        if (*k != '\0' && upper[option[i]] == static_cast<std::uint8_t>(*k)) {
            ++k;
        } else if (option[i] != ' ') {
            return *k == '\0';
        }
    }
    return true;
}

// Shared by NameIsValid and NameCheckCode; stores the check code in *code.
std::uint32_t CheckName(ArgumentBlock* block, int* code) noexcept {
    const Arguments args(block);
    if (args.count() < 1) return StatusInvalidArgument;
    if (args.present(0) && args.isNumeric(0)) return args.reject(0);
    const Text name = args.text(0);
    const std::int32_t n = TrimmedLength(name.data, name.length);

    // The naming option: argument 1 without edge blanks, or the host's default.
    const bool fromArgument = args.present(1);
    const std::uint8_t* option = nullptr;
    std::int64_t optionLength = 0;
    char hostOption[OptionRoom];
    if (fromArgument) {
        if (args.isNumeric(1)) return args.reject(1);
        const Text text = args.text(1);
        option = text.data;
        optionLength = TrimmedLength(text.data, text.length);
        while (optionLength > 0 && *option == ' ') {
            ++option;
            --optionLength;
        }
    } else {
        std::int64_t length = OptionRoom;
        const std::int64_t status =
            host::optionText(OptionDefaultNaming, hostOption, &length, args.context());
        if (status != 0) {
            // The host reports its own option service's failure; a negative status ends the call.
            host::reportOptionStatus(status);
            if (status < 0) return StatusInvalidArgument;
            // The service gives a text only with status 0. After a positive
            // one the call goes on without it: an empty option text selects
            // the general rule, which is also the naming option's default.
            length = 0;
        }
        option = reinterpret_cast<const std::uint8_t*>(hostOption);
        optionLength = length < 0 ? 0 : (length > OptionRoom ? OptionRoom : length);
    }

    // A lone V could be V6 or V7: it is refused rather than guessed.
    const std::uint8_t* upper = host::uppercaseMap();
    if (optionLength == 1 && upper[option[0]] == 'V') {
        return fromArgument ? args.reject(1) : StatusInvalidArgument;
    }
    for (const Keyword& keyword : Keywords) {
        if (MatchesKeyword(option, optionLength, keyword.text, upper)) {
            *code = JudgeName(name.data, n, keyword.rule, host::charClassTable(), upper);
            return StatusOk;
        }
    }
    return fromArgument ? args.reject(1) : StatusInvalidArgument;
}

}  // namespace

std::uint32_t NameIsValid(ArgumentBlock* block, double* result) noexcept {
    int code = 0;
    const std::uint32_t status = CheckName(block, &code);
    if (status == StatusOk) *result = code == NameCheck::Valid ? 1.0 : 0.0;
    return status;
}

std::uint32_t NameCheckCode(ArgumentBlock* block, double* result) noexcept {
    int code = 0;
    const std::uint32_t status = CheckName(block, &code);
    if (status == StatusOk) *result = code;
    return status;
}

// The text as a name: unchanged when it is a plain name, else quoted as a
// name literal ('...'N) with the mark that needs the fewest doublings.
std::uint32_t NameLiteral(CharacterValue* text, CharacterValue* result) noexcept {
    if (LacksResult(result)) return StatusInvalidArgument;
    result->length = 0;
    const Text t = textOf(text);
    const std::int32_t n = TrimmedLength(t.data, t.length);
    if (n <= 0) {
        host::issueMessage(Message::NameLiteralEmpty);
        return StatusInvalidArgument;
    }
    const auto tooShort = [&] {
        host::issueMessage(Message::NameLiteralTooLong, static_cast<std::int32_t>(result->maxLength), n,
                           t.data);
        return StatusInvalidArgument;
    };
    if (result->maxLength < n) return tooShort();

    const bool quote = (host::charClassTable()[t.data[0]] & CharClass::Digit) != 0 ||
                       HasByteIn(GeneralNameTable, t.data, n);
    if (!quote) {
        const std::uint32_t status = ReserveResultRoom(result, n, FixedResult::AsGiven);
        if (status != StatusOk) return status;
        if (LacksStorage(result, n)) return StatusInvalidArgument;
        std::memcpy(result->data, t.data, static_cast<std::size_t>(n));
        result->length = n;
        return StatusOk;
    }

    const QuoteCounts counts = CountQuotes(t.data, n);
    const std::uint8_t mark = ChooseQuote(counts);
    const std::int64_t size = n + 3 + OccurrencesOf(mark, counts);
    if (size > result->maxLength) return tooShort();
    const std::uint32_t status = ReserveResultRoom(result, size, FixedResult::AsGiven);
    if (status != StatusOk) return status;
    if (LacksStorage(result, size)) return StatusInvalidArgument;
    const std::int64_t quoted = WriteQuoted(result->data, t.data, n, mark);
    result->data[quoted] = 'N';
    result->length = size;
    return StatusOk;
}

}  // namespace lix
