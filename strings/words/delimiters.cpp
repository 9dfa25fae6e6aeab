#include "strings/words/delimiters.h"

#include "host/host.h"
#include "module/session_context.h"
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

const std::uint8_t* DefaultDelimiterTable(ArgumentBlock* block) noexcept {
    return sessionContext(block->context)->delimiterTable;
}

}  // namespace lix
