// The function reference (docs/functions.md), carried inside lix: its
// level-1 headings are groups, each level-2 heading `## NAME` an entry whose
// first paragraph is its one-line summary.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lixtool {

struct ReferenceEntry {
    std::string group;      // the level-1 heading above it
    std::string name;       // the level-2 heading
    std::string summary;    // the first paragraph, on one line, without markup
    std::string_view text;  // the whole section, heading included
};

// The entries of a reference text in their order. Headings inside fenced
// code blocks are not headings.
std::vector<ReferenceEntry> parseReference(std::string_view markdown);

// The entry named `name`, ignoring case.
std::optional<ReferenceEntry> findEntry(const std::vector<ReferenceEntry>& entries, std::string_view name);

// Every entry on one line, under its group's heading.
std::string referenceList(const std::vector<ReferenceEntry>& entries);

}  // namespace lixtool
