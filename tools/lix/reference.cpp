#include "reference.h"

#include <algorithm>
#include <cctype>

namespace lixtool {

namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// A paragraph's lines joined by single blanks, without `code` and
// **emphasis** markers.
std::string plain(const std::vector<std::string_view>& lines) {
    std::string out;
    for (std::string_view line : lines) {
        if (!out.empty()) out.push_back(' ');
        for (char c : trim(line))
            if (c != '`' && c != '*') out.push_back(c);
    }
    return out;
}

// A heading of the given level: "# " or "## " and its text.
std::optional<std::string_view> heading(std::string_view line, int level) {
    const std::string marks(static_cast<std::size_t>(level), '#');
    if (line.size() <= marks.size() + 1 || line.substr(0, marks.size()) != marks || line[marks.size()] != ' ')
        return std::nullopt;
    return trim(line.substr(marks.size() + 1));
}

}  // namespace

std::vector<ReferenceEntry> parseReference(std::string_view markdown) {
    std::vector<ReferenceEntry> entries;
    std::string group;
    bool fenced = false;
    std::size_t sectionStart = std::string_view::npos;
    std::vector<std::string_view> paragraph;
    bool summaryDone = true;
    auto closeSection = [&](std::size_t end) {
        if (!entries.empty() && sectionStart != std::string_view::npos) {
            std::string_view text = markdown.substr(sectionStart, end - sectionStart);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
                text.remove_suffix(1);
            entries.back().text = text;
            if (entries.back().summary.empty()) entries.back().summary = plain(paragraph);
        }
        sectionStart = std::string_view::npos;
        paragraph.clear();
        summaryDone = true;
    };
    for (std::size_t at = 0; at < markdown.size();) {
        std::size_t next = markdown.find('\n', at);
        if (next == std::string_view::npos) next = markdown.size();
        const std::string_view line = trim(markdown.substr(at, next - at));
        const std::size_t lineStart = at;
        at = next + 1;
        if (line.substr(0, 3) == "```" || line.substr(0, 3) == "~~~") {
            fenced = !fenced;
            if (!summaryDone && !paragraph.empty()) summaryDone = true;
            continue;
        }
        if (fenced) continue;
        if (const auto title = heading(line, 1)) {
            closeSection(lineStart);
            group = std::string(*title);
            continue;
        }
        if (const auto name = heading(line, 2)) {
            closeSection(lineStart);
            entries.push_back(ReferenceEntry{group, std::string(*name), {}, {}});
            sectionStart = lineStart;
            summaryDone = false;
            continue;
        }
        if (summaryDone) continue;
        if (line.empty()) {
            if (!paragraph.empty()) {
                entries.back().summary = plain(paragraph);
                summaryDone = true;
            }
        } else if (line[0] == '#') {
            summaryDone = true;  // a deeper heading before any paragraph
        } else {
            paragraph.push_back(line);
        }
    }
    closeSection(markdown.size());
    return entries;
}

std::optional<ReferenceEntry> findEntry(const std::vector<ReferenceEntry>& entries, std::string_view name) {
    for (const ReferenceEntry& e : entries)
        if (sameName(e.name, name)) return e;
    return std::nullopt;
}

std::string referenceList(const std::vector<ReferenceEntry>& entries) {
    std::size_t width = 0;
    for (const ReferenceEntry& e : entries) width = std::max(width, e.name.size());
    std::string out;
    const std::string* group = nullptr;
    for (const ReferenceEntry& e : entries) {
        if (group == nullptr || *group != e.group) {
            if (group != nullptr) out += "\n";
            out += e.group.empty() ? std::string("Entries") : e.group;
            out += "\n";
            group = &e.group;
        }
        std::string name = e.name;
        name.resize(width + 2, ' ');
        out += "  " + name + e.summary + "\n";
    }
    return out;
}

}  // namespace lixtool
