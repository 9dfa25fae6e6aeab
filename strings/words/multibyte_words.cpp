#include "strings/words/multibyte_words.h"

namespace lix {

bool MultibyteWordScan(WordFunction, ArgumentBlock*, EncodingObject*, double*,
                       std::uint32_t&) noexcept {
    return false;
}

}  // namespace lix
