// The forty slots of the FunctionTable, described once: for each slot its
// number, the name hosts and tools know it by, the form it serves, the
// entry's shape and result, its arguments, the rules of its call form and
// its Python name. The module builds its table in this order; the substitute
// host, lix, the fuzz targets, the reference check and the Python package
// read the rest from here. Plain constexpr data, standard library only.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace lix {

// The shape of a slot's entry (the three entry types of entries.h).
enum class EntryKind : std::uint8_t { Character, Numeric, Direct };

// What a call gives back.
enum class SlotResult : std::uint8_t { Numeric, Character, None };

// The form a slot serves: a single slot and the first of a pair serve the
// function form, the second of a pair the call form.
enum class SlotForm : std::uint8_t { Function, Call };

// What an argument is read as.
enum class ValueKind : std::uint8_t { Text, Number, Either };

namespace ParameterFlag {
// May be left out.
inline constexpr std::uint8_t Optional = 0x01;
// Read by position: given only after the optional argument before it.
inline constexpr std::uint8_t NeedsPrevious = 0x02;
// Present only when a modifier asks for it.
inline constexpr std::uint8_t Conditional = 0x04;
// The repeated parameters come again and again to the end of the list.
inline constexpr std::uint8_t Repeated = 0x08;
// A value of the other kind would be read as another argument, so front
// ends refuse it.
inline constexpr std::uint8_t KindChecked = 0x10;
}  // namespace ParameterFlag

// One parameter: its name as the reference writes it, its Python keyword
// where that differs (else null), its kind and flags.
struct SlotParameter {
    const char* name;
    const char* python;
    ValueKind kind;
    std::uint8_t flags;
};

namespace SlotFlag {
// The optional arguments come in any order, told apart by kind.
inline constexpr std::uint16_t OptionalByKind = 0x0001;
// The optional arguments may come again ("...").
inline constexpr std::uint16_t OptionalRepeat = 0x0002;
// Writes up to maxLength bytes without EnsureResultRoom.
inline constexpr std::uint16_t WholeRoom = 0x0004;
// A form byte other than 1 stores the results in arguments.
inline constexpr std::uint16_t ResultInArguments = 0x0008;
// May create the session context (session slot 37).
inline constexpr std::uint16_t SessionContext = 0x0010;
// May fetch the encoding object and cache it in the host's case services.
inline constexpr std::uint16_t EncodingObject = 0x0020;
// Sets or reads the session's cost table.
inline constexpr std::uint16_t SetsCostTable = 0x0040;
inline constexpr std::uint16_t ReadsCostTable = 0x0080;
// Python keywords name pairs of the repeated parameters (operation=cost).
inline constexpr std::uint16_t KeywordPairs = 0x0100;
}  // namespace SlotFlag

// One slot. callTarget is the argument that the call form (form byte 2)
// both reads and receives the result in, or -1 when the entry has no call
// form. python is the Python name of the function-form slot, null where
// Python offers none.
struct SlotRow {
    int slot;
    const char* name;
    SlotForm form;
    EntryKind entry;
    SlotResult result;
    int callTarget;
    std::uint16_t flags;
    const char* python;
    const SlotParameter* parameters;
    int parameterCount;
};

constexpr bool HasFlag(const SlotRow& row, std::uint16_t flag) { return (row.flags & flag) != 0; }

namespace slot_parameters {

inline constexpr ValueKind Text = ValueKind::Text;
inline constexpr ValueKind Number = ValueKind::Number;
inline constexpr ValueKind Either = ValueKind::Either;
inline constexpr std::uint8_t Opt = ParameterFlag::Optional;
inline constexpr std::uint8_t Checked = ParameterFlag::KindChecked;
inline constexpr std::uint8_t Repeated = ParameterFlag::Repeated;

inline constexpr SlotParameter TextStart[] = {{"text", nullptr, Text, 0}, {"start", nullptr, Number, Opt}};
inline constexpr SlotParameter Pieces[] = {{"piece", nullptr, Either, Repeated}};
inline constexpr SlotParameter SeparatorPieces[] = {{"separator", nullptr, Text, 0},
                                                    {"piece", nullptr, Either, Repeated}};
inline constexpr SlotParameter Ignored[] = {{"argument", nullptr, Either, Repeated}};
inline constexpr SlotParameter Catq[] = {{"modifiers", nullptr, Text, Checked},
                                         {"delimiter", nullptr, Text, ParameterFlag::Conditional},
                                         {"item", nullptr, Either, Repeated}};
inline constexpr SlotParameter TextPosition[] = {{"text", nullptr, Text, 0}, {"position", nullptr, Number, 0}};
inline constexpr SlotParameter Compcost[] = {{"operation", "argument", Text, Repeated},
                                             {"cost", "argument", Number, Repeated}};
inline constexpr SlotParameter Compare[] = {{"text1", nullptr, Text, 0},
                                            {"text2", nullptr, Text, 0},
                                            {"cutoff", nullptr, Number, Opt | Checked},
                                            {"modifiers", nullptr, Text, Opt | Checked}};
inline constexpr SlotParameter Countc[] = {
    {"text", nullptr, Text, 0}, {"characters", "chars", Text, 0}, {"modifiers", nullptr, Text, Opt | Checked}};
inline constexpr SlotParameter QuotedWordCount[] = {{"text", nullptr, Text, 0},
                                                    {"delimiters", nullptr, Text, Opt}};
inline constexpr SlotParameter Countw[] = {
    {"text", nullptr, Text, 0},
    {"delimiters", "chars", Text, Opt},
    {"modifiers", nullptr, Text, Opt | ParameterFlag::NeedsPrevious | Checked}};
inline constexpr SlotParameter Find[] = {{"text", nullptr, Text, 0},
                                         {"substring", nullptr, Text, 0},
                                         {"modifiers", nullptr, Text, Opt | Checked},
                                         {"start", nullptr, Number, Opt | Checked}};
inline constexpr SlotParameter Findc[] = {{"text", nullptr, Text, 0},
                                          {"characters", "chars", Text, Checked},
                                          {"modifiers", nullptr, Text, Opt | Checked},
                                          {"start", nullptr, Number, Opt | Checked}};
inline constexpr SlotParameter Findlev[] = {{"text", nullptr, Text, 0},
                                            {"word", nullptr, Text, 0},
                                            {"n", nullptr, Number, 0},
                                            {"start", nullptr, Number, Opt | Checked},
                                            {"modifiers", nullptr, Text, Opt | Checked}};
inline constexpr SlotParameter Findw[] = {
    {"text", nullptr, Text, 0},
    {"word", nullptr, Text, 0},
    {"delimiters", "chars", Text, Opt | Checked},
    {"modifiers", nullptr, Text, Opt | ParameterFlag::NeedsPrevious | Checked},
    {"start", nullptr, Number, Opt | Checked}};
inline constexpr SlotParameter OneText[] = {{"text", nullptr, Text, 0}};
inline constexpr SlotParameter TextSubstring[] = {{"text", nullptr, Text, 0}, {"substring", nullptr, Text, 0}};
inline constexpr SlotParameter NameRule[] = {{"name", nullptr, Text, 0}, {"rule", nullptr, Text, Opt}};
inline constexpr SlotParameter QuotedWordScan[] = {
    {"text", nullptr, Text, 0}, {"n", nullptr, Number, 0}, {"delimiters", nullptr, Text, Opt}};
inline constexpr SlotParameter QuotedWordScanCall[] = {{"text", nullptr, Text, 0},
                                                       {"n", nullptr, Number, 0},
                                                       {"position", nullptr, Number, 0},
                                                       {"length", nullptr, Number, 0},
                                                       {"delimiters", nullptr, Text, Opt}};
inline constexpr SlotParameter Subpad[] = {
    {"text", nullptr, Text, 0}, {"position", nullptr, Number, 0}, {"length", nullptr, Number, Opt}};

}  // namespace slot_parameters

namespace slot_rows {

template <std::size_t N>
constexpr SlotRow Row(int slot, const char* name, SlotForm form, EntryKind entry, SlotResult result,
                      int callTarget, std::uint16_t flags, const char* python,
                      const SlotParameter (&parameters)[N]) {
    return {slot, name, form, entry, result, callTarget, flags, python, parameters, static_cast<int>(N)};
}

inline constexpr SlotForm F = SlotForm::Function;
inline constexpr SlotForm C = SlotForm::Call;
inline constexpr EntryKind CharacterEntry = EntryKind::Character;
inline constexpr EntryKind NumericEntry = EntryKind::Numeric;
inline constexpr EntryKind DirectEntry = EntryKind::Direct;
inline constexpr SlotResult Number = SlotResult::Numeric;
inline constexpr SlotResult Characters = SlotResult::Character;
inline constexpr SlotResult Nothing = SlotResult::None;
inline constexpr int NoCallForm = -1;

}  // namespace slot_rows

// The forty slots in slot order: SlotTable[k] is slot k + 1.
// clang-format off
inline constexpr std::array<SlotRow, 40> SlotTable = [] {
    using namespace slot_rows;
    namespace p = slot_parameters;
    namespace f = SlotFlag;
    return std::array<SlotRow, 40>{{
        Row(1,  "FindNameStartChar",    F, NumericEntry,   Number,     NoCallForm, 0, "find_name_start_char", p::TextStart),
        Row(2,  "FindNameChar",         F, NumericEntry,   Number,     NoCallForm, 0, "find_name_char", p::TextStart),
        Row(3,  "CAT",                  F, CharacterEntry, Characters, NoCallForm, 0, "cat", p::Pieces),
        Row(4,  "CATB",                 F, CharacterEntry, Characters, 0, 0, "catb", p::Pieces),
        Row(5,  "CATB",                 C, CharacterEntry, Characters, 0, 0, nullptr, p::Pieces),
        Row(6,  "CATC",                 F, CharacterEntry, Characters, 0, 0, "catc", p::Pieces),
        Row(7,  "CATC",                 C, CharacterEntry, Characters, 0, 0, nullptr, p::Pieces),
        Row(8,  "CATM",                 F, CharacterEntry, Characters, 1, 0, "catm", p::SeparatorPieces),
        Row(9,  "CATM",                 C, CharacterEntry, Characters, 1, 0, nullptr, p::SeparatorPieces),
        Row(10, "ReservedEntry",        F, CharacterEntry, Nothing,    NoCallForm, 0, nullptr, p::Ignored),
        Row(11, "ReservedEntry",        C, CharacterEntry, Nothing,    NoCallForm, 0, nullptr, p::Ignored),
        Row(12, "CATQ",                 F, CharacterEntry, Characters, NoCallForm, f::WholeRoom, "catq", p::Catq),
        Row(13, "CATQ",                 C, CharacterEntry, Characters, NoCallForm, f::WholeRoom, nullptr, p::Catq),
        Row(14, "CATS",                 F, CharacterEntry, Characters, 0, 0, "cats", p::Pieces),
        Row(15, "CATS",                 C, CharacterEntry, Characters, 0, 0, nullptr, p::Pieces),
        Row(16, "CATT",                 F, CharacterEntry, Characters, 0, 0, "catt", p::Pieces),
        Row(17, "CATT",                 C, CharacterEntry, Characters, 0, 0, nullptr, p::Pieces),
        Row(18, "CATX",                 F, CharacterEntry, Characters, 1, 0, "catx", p::SeparatorPieces),
        Row(19, "CATX",                 C, CharacterEntry, Characters, 1, 0, nullptr, p::SeparatorPieces),
        Row(20, "CharAtPosition",       F, CharacterEntry, Characters, NoCallForm, f::WholeRoom, "char_at_position", p::TextPosition),
        Row(21, "COMPCOST",             F, CharacterEntry, Nothing,    NoCallForm,
            f::SessionContext | f::SetsCostTable | f::KeywordPairs, "compcost", p::Compcost),
        Row(22, "COMPGED",              F, NumericEntry,   Number,     NoCallForm,
            f::OptionalByKind | f::OptionalRepeat | f::SessionContext | f::ReadsCostTable, "compged", p::Compare),
        Row(23, "COMPLEV",              F, NumericEntry,   Number,     NoCallForm,
            f::OptionalByKind | f::OptionalRepeat, "complev", p::Compare),
        Row(24, "COUNTC",               F, NumericEntry,   Number,     NoCallForm, f::EncodingObject, "countc", p::Countc),
        Row(25, "QuotedWordCount",      F, NumericEntry,   Number,     NoCallForm, 0, "quoted_word_count", p::QuotedWordCount),
        Row(26, "COUNTW",               F, NumericEntry,   Number,     NoCallForm,
            f::SessionContext | f::EncodingObject, "countw", p::Countw),
        Row(27, "FIND",                 F, NumericEntry,   Number,     NoCallForm,
            f::OptionalByKind | f::EncodingObject, "find", p::Find),
        Row(28, "FINDC",                F, NumericEntry,   Number,     NoCallForm,
            f::OptionalByKind | f::EncodingObject, "findc", p::Findc),
        Row(29, "FINDLEV",              F, NumericEntry,   Number,     NoCallForm, f::OptionalByKind, "findlev", p::Findlev),
        Row(30, "FINDW",                F, NumericEntry,   Number,     NoCallForm,
            f::OptionalByKind | f::SessionContext | f::EncodingObject, "findw", p::Findw),
        Row(31, "FirstChar",            F, DirectEntry,    Characters, NoCallForm, f::WholeRoom, "first_char", p::OneText),
        Row(32, "SubstringIndex",       F, NumericEntry,   Number,     NoCallForm, 0, "substring_index", p::TextSubstring),
        Row(33, "NameCheckCode",        F, NumericEntry,   Number,     NoCallForm, 0, "name_check_code", p::NameRule),
        Row(34, "NameLiteral",          F, DirectEntry,    Characters, NoCallForm, f::WholeRoom, "name_literal", p::OneText),
        Row(35, "FindNonNameStartChar", F, NumericEntry,   Number,     NoCallForm, 0, "find_non_name_start_char", p::TextStart),
        Row(36, "FindNonNameChar",      F, NumericEntry,   Number,     NoCallForm, 0, "find_non_name_char", p::TextStart),
        Row(37, "NameIsValid",          F, NumericEntry,   Number,     NoCallForm, 0, "name_is_valid", p::NameRule),
        Row(38, "QuotedWordScan",       F, CharacterEntry, Characters, NoCallForm, f::ResultInArguments, "quoted_word_scan",
            p::QuotedWordScan),
        Row(39, "QuotedWordScan",       C, CharacterEntry, Characters, NoCallForm, f::ResultInArguments, nullptr,
            p::QuotedWordScanCall),
        Row(40, "SUBPAD",               F, CharacterEntry, Characters, NoCallForm, f::WholeRoom, "subpad", p::Subpad),
    }};
}();
// clang-format on

constexpr bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
        const char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 'a' + 'A') : b[i];
        if (x != y) return false;
    }
    return true;
}

// The row of slot 1 to 40, or null.
constexpr const SlotRow* SlotRowOf(int slot) {
    return slot >= 1 && slot <= static_cast<int>(SlotTable.size()) ? &SlotTable[static_cast<std::size_t>(slot - 1)]
                                                                   : nullptr;
}

// Whether slot 1 to 40 has the flag; false for any other number.
constexpr bool SlotHasFlag(int slot, std::uint16_t flag) {
    const SlotRow* row = SlotRowOf(slot);
    return row != nullptr && HasFlag(*row, flag);
}

// The slot of a name, ignoring case: the first slot of a pair; -1 when none has it.
constexpr int SlotNumber(std::string_view name) {
    for (const SlotRow& row : SlotTable)
        if (SameNameIgnoringCase(row.name, name)) return row.slot;
    return -1;
}

// The slot that serves the call form of the entry in `slot`: the second of
// its pair, or the slot itself when it has no pair.
constexpr int CallFormSlot(int slot) {
    const SlotRow* next = SlotRowOf(slot + 1);
    const SlotRow* row = SlotRowOf(slot);
    return row != nullptr && next != nullptr && next->form == SlotForm::Call &&
                   std::string_view(next->name) == row->name
               ? slot + 1
               : slot;
}

namespace slot_rows {

// Each row stands at its slot; a call-form row follows the function-form row
// of the same entry, which it matches in all but its arguments.
constexpr bool WellFormed() {
    for (std::size_t k = 0; k < SlotTable.size(); ++k) {
        const SlotRow& row = SlotTable[k];
        if (row.slot != static_cast<int>(k) + 1) return false;
        if (row.form == SlotForm::Call) {
            if (k == 0) return false;
            const SlotRow& first = SlotTable[k - 1];
            if (first.form != SlotForm::Function || std::string_view(first.name) != row.name ||
                first.entry != row.entry || first.result != row.result || first.callTarget != row.callTarget ||
                first.flags != row.flags || row.python != nullptr)
                return false;
        }
    }
    return true;
}
static_assert(WellFormed());

}  // namespace slot_rows

}  // namespace lix
