#include "strings/words/delimiters.h"

#include "host/host.h"
#include "session/session_context.h"
#include "strings/common/trimmed_length.h"

namespace lix {

void FinishDelimiterTable(Text characterList, bool trim, bool ignoreCase, bool invert,
                          const CharTables& tables, DelimiterTable& table) noexcept {
    if (trim) characterList.length = TrimmedLength(characterList.data, characterList.length);
    AddCharacterList(characterList, ignoreCase, tables, table);
    if (invert) InvertSet(table);
}

const std::uint8_t* DefaultDelimiterTable(ArgumentBlock* block) noexcept {
    return SessionContextFor(block->context)->delimiterTable;
}

}  // namespace lix
