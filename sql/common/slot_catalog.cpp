#include "sql/common/slot_catalog.h"

#include <cctype>
#include <map>

#include "hostsim/substitute_host.h"
#include "module/entries.h"

namespace lixsql {
namespace {

// The parameters of each entry, by the name the slot table gives it. The
// names and slots themselves come from the substitute host.
struct Shape {
    ResultKind result;
    std::vector<Param> params;
    const char* variadic;
    bool byKind;
};

constexpr ArgKind T = ArgKind::Text;
constexpr ArgKind N = ArgKind::Number;

const std::map<std::string, Shape, std::less<>>& shapes() {
    using R = ResultKind;
    static const std::map<std::string, Shape, std::less<>> table{
        {"FindNameStartChar", {R::Number, {{"text", T, false}, {"start", N, true}}, nullptr, false}},
        {"FindNameChar", {R::Number, {{"text", T, false}, {"start", N, true}}, nullptr, false}},
        {"CAT", {R::Text, {}, "piece", false}},
        {"CATB", {R::Text, {}, "piece", false}},
        {"CATC", {R::Text, {}, "piece", false}},
        {"CATM", {R::Text, {{"separator", T, false}}, "piece", false}},
        {"ReservedEntry", {R::None, {}, "argument", false}},
        {"CATQ", {R::Text, {{"modifiers", T, false}}, "item", false}},
        {"CATS", {R::Text, {}, "piece", false}},
        {"CATT", {R::Text, {}, "piece", false}},
        {"CATX", {R::Text, {{"separator", T, false}}, "piece", false}},
        {"CharAtPosition", {R::Text, {{"text", T, false}, {"position", N, false}}, nullptr, false}},
        {"COMPCOST", {R::None, {}, "argument", false}},
        {"COMPGED",
         {R::Number, {{"text1", T, false}, {"text2", T, false}, {"cutoff", N, true}, {"modifiers", T, true}},
          nullptr, true}},
        {"COMPLEV",
         {R::Number, {{"text1", T, false}, {"text2", T, false}, {"cutoff", N, true}, {"modifiers", T, true}},
          nullptr, true}},
        {"COUNTC", {R::Number, {{"text", T, false}, {"chars", T, false}, {"modifiers", T, true}}, nullptr, false}},
        {"QuotedWordCount", {R::Number, {{"text", T, false}, {"delimiters", T, true}}, nullptr, false}},
        {"COUNTW", {R::Number, {{"text", T, false}, {"chars", T, true}, {"modifiers", T, true}}, nullptr, false}},
        {"FIND",
         {R::Number, {{"text", T, false}, {"substring", T, false}, {"modifiers", T, true}, {"start", N, true}},
          nullptr, true}},
        {"FINDC",
         {R::Number, {{"text", T, false}, {"chars", T, false}, {"modifiers", T, true}, {"start", N, true}},
          nullptr, true}},
        {"FINDLEV",
         {R::Number,
          {{"text", T, false}, {"word", T, false}, {"n", N, false}, {"start", N, true}, {"modifiers", T, true}},
          nullptr, true}},
        {"FINDW",
         {R::Number,
          {{"text", T, false}, {"word", T, false}, {"chars", T, true}, {"modifiers", T, true}, {"start", N, true}},
          nullptr, true}},
        {"FirstChar", {R::Text, {{"text", T, false}}, nullptr, false}},
        {"SubstringIndex", {R::Number, {{"text", T, false}, {"substring", T, false}}, nullptr, false}},
        {"NameCheckCode", {R::Number, {{"name", T, false}, {"rule", T, true}}, nullptr, false}},
        {"NameLiteral", {R::Text, {{"text", T, false}}, nullptr, false}},
        {"FindNonNameStartChar", {R::Number, {{"text", T, false}, {"start", N, true}}, nullptr, false}},
        {"FindNonNameChar", {R::Number, {{"text", T, false}, {"start", N, true}}, nullptr, false}},
        {"NameIsValid", {R::Number, {{"name", T, false}, {"rule", T, true}}, nullptr, false}},
        {"QuotedWordScan",
         {R::Text, {{"text", T, false}, {"n", N, false}, {"delimiters", T, true}}, nullptr, false}},
        {"SUBPAD", {R::Text, {{"text", T, false}, {"position", N, false}, {"length", N, true}}, nullptr, false}},
    };
    return table;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::vector<FunctionInfo> build() {
    std::vector<FunctionInfo> out;
    for (int slot = 1; slot <= lix::FunctionTableSlots; ++slot) {
        const char* name = hostsim::Host::slotName(slot);
        if (name == nullptr || hostsim::Host::slotOf(name) != slot) continue;  // the call-form slot of a pair
        FunctionInfo f;
        f.entry = name;
        f.sqlName = lower(name);
        f.slot = slot;
        const auto it = shapes().find(f.entry);
        if (it != shapes().end()) {
            f.result = it->second.result;
            f.params = it->second.params;
            f.variadic = it->second.variadic;
            f.byKind = it->second.byKind;
        } else {
            // An entry this table does not know yet: any arguments, its
            // answer taken as it comes.
            f.variadic = "argument";
            f.result = ResultKind::None;
        }
        f.direct = slot == lix::Slot::FirstChar || slot == lix::Slot::NameLiteral;
        // COMPGED reads the session's cost table, which COMPCOST sets.
        f.deterministic = slot != lix::Slot::COMPGED && slot != lix::Slot::COMPCOST && it != shapes().end();
        f.changesSession = slot == lix::Slot::COMPCOST;
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace

int FunctionInfo::requiredCount() const {
    int n = 0;
    for (const Param& p : params) n += p.optional ? 0 : 1;
    return n;
}

int FunctionInfo::maxCount() const { return variadic != nullptr ? -1 : static_cast<int>(params.size()); }

std::string FunctionInfo::argumentName(std::size_t i) const {
    if (i < params.size()) return params[i].name;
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
