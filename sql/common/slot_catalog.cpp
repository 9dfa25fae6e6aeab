/*
 * Builds, once per process, the SQL front ends' view of the module's slot table. Each
 * function-form row becomes a FunctionInfo with a lower-case SQL name, its slot, its result kind,
 * its fixed parameters and the name of its repeated arguments, plus flags derived from the row.
 * functions() keeps the list in a function-local static that is built on first use. findFunction
 * lowercases the requested name and scans that list. The member functions derive argument counts
 * and names for messages from params and variadic.
 */
#include "sql/common/slot_catalog.h"

#include <cctype>

#include "module/slot_table.h"

namespace lixsql {
namespace {

// The character goes through unsigned char because std::tolower is undefined for negative values
// other than EOF.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Either, and any value outside the switch, maps to Any.
ArgKind kindOf(lix::ValueKind kind) {
    switch (kind) {
        case lix::ValueKind::Text: return ArgKind::Text;
        case lix::ValueKind::Number: return ArgKind::Number;
        case lix::ValueKind::Either: break;
    }
    return ArgKind::Any;
}

ResultKind resultOf(lix::SlotResult result) {
    switch (result) {
        case lix::SlotResult::Numeric: return ResultKind::Number;
        case lix::SlotResult::Character: return ResultKind::Text;
        case lix::SlotResult::None: break;
    }
    return ResultKind::None;
}

// SQL names its parameters as Python does ("chars" for the character lists).
const char* sqlName(const lix::SlotParameter& p) { return p.python != nullptr ? p.python : p.name; }

// The function-form rows of the slot table; a parameter that only a
// modifier brings (CATQ's delimiter) goes with the repeated arguments.
std::vector<FunctionInfo> build() {
    std::vector<FunctionInfo> out;
    for (const lix::SlotRow& row : lix::SlotTable) {
        // Rows of other forms are skipped, so each entry is listed once, from its function-form
        // row.
        if (row.form != lix::SlotForm::Function) continue;
        FunctionInfo f;
        f.entry = row.name;
        f.sqlName = lower(row.name);
        f.slot = row.slot;
        f.result = resultOf(row.result);
        for (int k = 0; k < row.parameterCount; ++k) {
            const lix::SlotParameter& p = row.parameters[k];
            // Only the first repeated parameter names the variadic arguments; any later repeated
            // ones add nothing.
            if ((p.flags & lix::ParameterFlag::Repeated) != 0) {
                if (f.variadic == nullptr) f.variadic = sqlName(p);
                continue;
            }
            // Conditional parameters appear neither in params nor as the variadic name.
            if ((p.flags & lix::ParameterFlag::Conditional) != 0) continue;
            f.params.push_back({sqlName(p), kindOf(p.kind), (p.flags & lix::ParameterFlag::Optional) != 0});
        }
        f.byKind = lix::HasFlag(row, lix::SlotFlag::OptionalByKind);
        f.direct = row.entry == lix::EntryKind::Direct;
        // COMPGED reads the session's cost table, which COMPCOST sets.
        f.changesSession = lix::HasFlag(row, lix::SlotFlag::SetsCostTable);
        // A function counts as deterministic only when it neither sets nor reads the cost table.
        f.deterministic = !f.changesSession && !lix::HasFlag(row, lix::SlotFlag::ReadsCostTable);
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace

// Counts the parameters without the optional flag; for (text, optional number) the result is 1.
int FunctionInfo::requiredCount() const {
    int n = 0;
    for (const Param& p : params) n += p.optional ? 0 : 1;
    return n;
}

int FunctionInfo::maxCount() const { return variadic != nullptr ? -1 : static_cast<int>(params.size()); }

std::string FunctionInfo::argumentName(std::size_t i) const {
    if (i < params.size()) return params[i].name;
    // Past the fixed parameters, the number is 1-based within the repeated ones: with two params
    // and variadic "chars", i = 3 gives "chars 2".
    if (variadic != nullptr) return std::string(variadic) + " " + std::to_string(i - params.size() + 1);
    return "argument " + std::to_string(i + 1);
}

const std::vector<FunctionInfo>& functions() {
    static const std::vector<FunctionInfo> all = build();
    return all;
}

const FunctionInfo* findFunction(std::string_view name) {
    const std::string wanted = lower(name);
    for (const FunctionInfo& f : functions())
        if (f.sqlName == wanted) return &f;
    return nullptr;
}

}  // namespace lixsql
