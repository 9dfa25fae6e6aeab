#include "strings/words/delimiters.h"

#include "host/host.h"
#include "host/session_context.h"
#include "strings/common/trimmed_length.h"

namespace lix {

void BuildDelimiterTable(Text modifiers, Text characterList, WordFunction function,
                         const CharTables& tables, DelimiterTable& table,
                         WordFlags& flags) noexcept {
    table.fill(0);
    const bool findw = function == WordFunction::FINDW;
    for (std::int32_t k = 0; k < modifiers.length; ++k) {
        const std::uint8_t c = tables.upper[modifiers.data[k]];
        switch (c) {
            case ' ': continue;
            case 'B': flags.backward = true; continue;
            case 'I': flags.ignoreCase = true; continue;
            case 'K': flags.invert = true; continue;
            case 'M': flags.multiple = true; continue;
            case 'O': flags.keep = true; continue;
            case 'Q': flags.quoted = true; continue;
            case 'T': flags.trim = true; continue;
            case 'E':
                if (findw) {
                    flags.numbered = true;
                    continue;
                }
                break;
            case 'R':
                if (findw) {
                    flags.stripWord = true;
                    continue;
                }
                break;
            case 'V':
                if (findw) {
                    flags.invert = true;
                    continue;
                }
                break;
            default:
                if (AddClassLetter(c, tables, table)) continue;
                break;
        }
        host::issueMessage(6, WordFunctionName(function), c);
    }
    if (flags.trim) characterList.length = TrimmedLength(characterList.data, characterList.length);
    AddCharacterList(characterList, flags.ignoreCase, tables, table);
    if (flags.invert) InvertSet(table);
}

namespace {

constexpr DelimiterTable MakeDefaultTable() noexcept {
    DelimiterTable table{};
    for (const char* p = DefaultDelimiters; *p != '\0'; ++p) table[static_cast<std::uint8_t>(*p)] = 1;
    return table;
}

}  // namespace

const std::uint8_t* DefaultDelimiterTable(ArgumentBlock*) noexcept {
    // Until the session context holds the table, the same 17 delimiters.
    static constexpr DelimiterTable table = MakeDefaultTable();
    return table.data();
}

}  // namespace lix
