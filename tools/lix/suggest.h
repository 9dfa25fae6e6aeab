// "did you mean ...?" for names lix does not know.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lixtool {

// The candidates nearest to `name` by edit distance, ignoring case: at most
// three, each within a third of the name's length (at least 1, at most 3)
// edits, or having name as a prefix. Best first.
std::vector<std::string> nearestNames(std::string_view name, const std::vector<std::string>& candidates);

// "; did you mean A?" or "; did you mean A, B or C?"; empty without candidates.
std::string didYouMean(std::string_view name, const std::vector<std::string>& candidates);

}  // namespace lixtool
