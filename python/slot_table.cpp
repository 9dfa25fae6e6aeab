/*
 * Turns each row of lix::SlotTable into a Python dict and returns them all as a list, in table
 * order. Each dict holds the slot's flag bits as named booleans, its number, name, form, entry and
 * result kinds, call target, Python name and a list of parameter dicts. Each parameter dict
 * carries its own flag booleans, name, Python name and value kind. The small helpers only map enum
 * values to lowercase strings, or to None where a row has no text, result or target.
 */
#include "python/slot_table.h"

#include <cstdint>

#include "module/slot_table.h"

namespace lixpy {
namespace {

template <typename Bits>
struct NamedFlag {
    Bits bit;
    const char* name;
};

// Each pair names one bit of a slot's flags; only bits listed here get a key in the dict.
constexpr NamedFlag<std::uint16_t> SlotFlags[] = {
    {lix::SlotFlag::OptionalByKind, "optional_by_kind"},
    {lix::SlotFlag::OptionalRepeat, "optional_repeat"},
    {lix::SlotFlag::WholeRoom, "whole_room"},
    {lix::SlotFlag::ResultInArguments, "result_in_arguments"},
    {lix::SlotFlag::SessionContext, "session_context"},
    {lix::SlotFlag::EncodingObject, "encoding_object"},
    {lix::SlotFlag::SetsCostTable, "sets_cost_table"},
    {lix::SlotFlag::ReadsCostTable, "reads_cost_table"},
    {lix::SlotFlag::KeywordPairs, "keyword_pairs"},
};

constexpr NamedFlag<std::uint8_t> ParameterFlags[] = {
    {lix::ParameterFlag::Optional, "optional"},        {lix::ParameterFlag::NeedsPrevious, "needs_previous"},
    {lix::ParameterFlag::Conditional, "conditional"},  {lix::ParameterFlag::Repeated, "repeated"},
    {lix::ParameterFlag::KindChecked, "kind_checked"},
};

// Shared by the 16-bit slot flags and 8-bit parameter flags; a key is true when any bit of its
// mask is set.
template <typename Bits, std::size_t N>
py::dict flagsOf(Bits bits, const NamedFlag<Bits> (&names)[N]) {
    py::dict out;
    for (const NamedFlag<Bits>& f : names) out[f.name] = (bits & f.bit) != 0;
    return out;
}

py::object text(const char* s) { return s != nullptr ? py::object(py::str(s)) : py::object(py::none()); }

// Either, and any value not matched above, falls through to "either".
const char* kindName(lix::ValueKind kind) {
    switch (kind) {
        case lix::ValueKind::Text: return "text";
        case lix::ValueKind::Number: return "number";
        case lix::ValueKind::Either: break;
    }
    return "either";
}

const char* entryName(lix::EntryKind kind) {
    switch (kind) {
        case lix::EntryKind::Character: return "character";
        case lix::EntryKind::Numeric: return "numeric";
        case lix::EntryKind::Direct: break;
    }
    return "direct";
}

// A slot with no result gives Python None rather than a string.
py::object resultName(lix::SlotResult result) {
    switch (result) {
        case lix::SlotResult::Numeric: return py::str("numeric");
        case lix::SlotResult::Character: return py::str("character");
        case lix::SlotResult::None: break;
    }
    return py::none();
}

}  // namespace

py::list slotTable() {
    py::list rows;
    for (const lix::SlotRow& row : lix::SlotTable) {
        py::list parameters;
        for (int i = 0; i < row.parameterCount; ++i) {
            const lix::SlotParameter& p = row.parameters[i];
            py::dict d = flagsOf(p.flags, ParameterFlags);
            d["name"] = p.name;
            // A parameter with no Python name of its own falls back to its module name.
            d["python"] = p.python != nullptr ? p.python : p.name;
            d["kind"] = kindName(p.kind);
            parameters.append(d);
        }
        py::dict d = flagsOf(row.flags, SlotFlags);
        d["slot"] = row.slot;
        d["name"] = row.name;
        d["form"] = row.form == lix::SlotForm::Function ? "function" : "call";
        d["entry"] = entryName(row.entry);
        d["result"] = resultName(row.result);
        // A negative call target means the slot has none, given as None.
        d["call_target"] = row.callTarget >= 0 ? py::object(py::int_(row.callTarget)) : py::object(py::none());
        d["python"] = text(row.python);
        d["parameters"] = parameters;
        rows.append(d);
    }
    return rows;
}

}  // namespace lixpy
