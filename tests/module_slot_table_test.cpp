// The slot table (module/slot_table.h) against the module's own FunctionTable
// and against the function reference, docs/functions.md: every slot is
// filled by the entry the table names, of the shape it gives, and every
// entry has its section, in slot order, showing the argument lists the table
// describes.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "module/entries.h"
#include "module/slot_table.h"
#include "test_support.h"

namespace {

using SlotTableModule = lixtest::ModuleHost;

// Each row must match the module's entry for its slot by slot, name and kind, and its table word
// must be filled.
TEST_F(SlotTableModule, EverySlotHoldsTheEntryTheTableNames) {
    void** table = host.functionTable();
    const lix::SlotEntry* entries = lix::SlotEntries();
    // One row per slot, so the loop covers the whole table.
    ASSERT_EQ(static_cast<int>(lix::SlotTable.size()), lix::FunctionTableSlots);
    for (const lix::SlotRow& row : lix::SlotTable) {
        const lix::SlotEntry& e = entries[row.slot - 1];
        EXPECT_EQ(e.slot, row.slot);
        EXPECT_STREQ(e.name, row.name) << row.slot;
        EXPECT_EQ(e.kind, row.entry) << row.name;
        EXPECT_NE(table[row.slot], nullptr) << row.name;
        // The two slots of a pair hold one entry.
        if (row.form == lix::SlotForm::Call) {
            // A call-form row shares its entry and its table pointer with the slot just before it.
            EXPECT_EQ(entries[row.slot - 2].entry, e.entry) << row.name;
            EXPECT_EQ(table[row.slot - 1], table[row.slot]) << row.name;
        }
    }
}

// Names are found regardless of case (cat, catq, quotedwordscan); unknown and empty names give -1.
// CallFormSlot gives the paired slot, as CATB 4 to 5, or the slot itself, as COMPGED 22.
TEST(SlotTableRows, NamesAndFormsFindTheirSlots) {
    struct Case {
        const char* name;
        int slot;
        int callFormSlot;
    };
    const Case cases[] = {
        {"FindNameStartChar", 1, 1},
        {"cat", 3, 3},
        {"CATB", 4, 5},
        {"ReservedEntry", 10, 11},
        {"catq", 12, 13},
        {"COMPGED", 22, 22},
        {"quotedwordscan", 38, 39},
        {"SUBPAD", 40, 40},
        {"NOSUCH", -1, -1},
        {"", -1, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lix::SlotNumber(c.name), c.slot) << c.name;
        if (c.slot > 0) {
            EXPECT_EQ(lix::CallFormSlot(c.slot), c.callFormSlot) << c.name;
        }
    }
    // Slots 0 and 41 have no row.
    EXPECT_EQ(lix::SlotRowOf(0), nullptr);
    EXPECT_EQ(lix::SlotRowOf(41), nullptr);
}

// ------------------------------------------------------------ the reference

// An argument list as the reference writes it: the fixed arguments, a
// conditional one as "[name,]", the optional ones each in brackets (nested
// where one is read only after the one before it), " ..." where they may
// come again, and the repeated ones followed by ", ...".
std::string ArgumentList(const lix::SlotRow& row) {
    // Trace for COUNTW: text is fixed, delimiters opens " [, delimiters", modifiers nests inside
    // it, and the end closes both brackets, giving "COUNTW(text [, delimiters [, modifiers]])".
    std::string out = std::string(row.name) + "(";
    std::string separator;
    std::string optional;
    std::string repeated;
    int open = 0;
    for (int i = 0; i < row.parameterCount; ++i) {
        const lix::SlotParameter& p = row.parameters[i];
        if (p.flags & lix::ParameterFlag::Repeated) {
            // Repeated names go after the fixed ones, as CATM gives "separator, piece, ...".
            repeated += (repeated.empty() ? "" : ", ") + std::string(p.name);
        } else if (p.flags & lix::ParameterFlag::Conditional) {
            // After a conditional, the next piece follows a space, so CATQ reads "modifiers,
            // [delimiter,] item, ...".
            out += separator + "[" + p.name + ",]";
            separator = " ";
        } else if (p.flags & lix::ParameterFlag::Optional) {
            // An option that needs the one before it nests only when the row is not marked
            // OptionalByKind; otherwise each option closes the open brackets first, as in FINDW's
            // three separate pieces.
            const bool nested = (p.flags & lix::ParameterFlag::NeedsPrevious) != 0 &&
                                !lix::HasFlag(row, lix::SlotFlag::OptionalByKind);
            if (!nested) {
                optional += std::string(static_cast<std::size_t>(open), ']');
                open = 0;
            }
            optional += " [, " + std::string(p.name);
            ++open;
        } else {
            out += separator + p.name;
            separator = ", ";
        }
    }
    optional += std::string(static_cast<std::size_t>(open), ']');
    // OptionalRepeat adds " ..." after all the brackets are closed, as in COMPGED.
    if (lix::HasFlag(row, lix::SlotFlag::OptionalRepeat)) optional += " ...";
    // Repeated arguments come before the optional part, which is appended last.
    if (!repeated.empty()) out += separator + repeated + ", ...";
    return out + optional + ")";
}

TEST(SlotTableRows, ArgumentListsReadAsTheReferenceWritesThem) {
    const std::map<int, std::string> cases{
        {3, "CAT(piece, ...)"},
        {8, "CATM(separator, piece, ...)"},
        {12, "CATQ(modifiers, [delimiter,] item, ...)"},
        {21, "COMPCOST(operation, cost, ...)"},
        {22, "COMPGED(text1, text2 [, cutoff] [, modifiers] ...)"},
        {26, "COUNTW(text [, delimiters [, modifiers]])"},
        {30, "FINDW(text, word [, delimiters] [, modifiers] [, start])"},
        {39, "QuotedWordScan(text, n, position, length [, delimiters])"},
    };
    for (const auto& [slot, text] : cases) EXPECT_EQ(ArgumentList(*lix::SlotRowOf(slot)), text);
}

struct Section {
    std::string name;
    // The 1-based line of the section's heading, used in failure messages.
    int line = 0;
    std::set<std::string> argumentLists;  // the `NAME(...)` texts of its Arguments paragraph
};

// The sections under "# String functions", outside fenced blocks.
std::vector<Section> StringFunctionSections() {
    // A missing file makes getline fail at once, giving no sections; binary mode keeps the '\r'
    // that is stripped below.
    std::ifstream in(std::string(LIX_SOURCE_DIR) + "/docs/functions.md", std::ios::binary);
    std::vector<Section> sections;
    bool inPart = false;
    bool fenced = false;
    bool inArguments = false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A fence line toggles the state, so headings and code spans inside fenced blocks are
        // ignored.
        if (line.rfind("```", 0) == 0) fenced = !fenced;
        if (fenced) continue;
        // Any level-one heading ends or starts the string-functions part.
        if (line.rfind("# ", 0) == 0) inPart = line == "# String functions";
        if (!inPart) continue;
        if (line.rfind("## ", 0) == 0) {
            sections.push_back({line.substr(3), number, {}});
            continue;
        }
        // A bold label starts a paragraph; only "**Arguments.**" turns collection on, and a blank
        // line turns it off.
        if (line.rfind("**", 0) == 0) inArguments = line.rfind("**Arguments.**", 0) == 0;
        if (line.empty()) inArguments = false;
        if (!inArguments || sections.empty()) continue;
        const std::string prefix = sections.back().name + "(";
        // Backticks are taken in pairs: the search resumes after each closing backtick, and only
        // spans starting with the section's name and "(" are kept.
        for (std::size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open + 1)) {
            const std::size_t close = line.find('`', open + 1);
            if (close == std::string::npos) break;
            const std::string code = line.substr(open + 1, close - open - 1);
            if (code.rfind(prefix, 0) == 0) sections.back().argumentLists.insert(code);
            open = close;
        }
    }
    return sections;
}

// Headings must list the Function-form rows in slot order; call-form rows have no section.
TEST(SlotTableRows, TheReferenceHasASectionForEachEntryInSlotOrder) {
    const std::vector<Section> sections = StringFunctionSections();
    std::vector<std::string> documented;
    for (const Section& s : sections) documented.push_back(s.name);
    std::vector<std::string> entries;
    for (const lix::SlotRow& row : lix::SlotTable)
        if (row.form == lix::SlotForm::Function) entries.emplace_back(row.name);
    EXPECT_EQ(documented, entries);
}

// The spans of each section must equal the argument lists of every row whose name matches the
// heading exactly.
TEST(SlotTableRows, TheReferenceShowsTheArgumentListsOfTheTable) {
    for (const Section& s : StringFunctionSections()) {
        std::set<std::string> fromTable;
        for (const lix::SlotRow& row : lix::SlotTable)
            if (s.name == row.name) fromTable.insert(ArgumentList(row));
        EXPECT_EQ(s.argumentLists, fromTable) << "docs/functions.md:" << s.line << ": " << s.name;
    }
}

}  // namespace
