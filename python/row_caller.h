// Calls one entry row after row through one call site, as a host does in a loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "hostsim/substitute_host.h"
#include "module/entries.h"
#include "python/arguments.h"

namespace lixpy {

// What an entry writes: a number, a character result, or nothing.
enum class Shape { Numeric, Character, None };

Shape shapeOf(int slot);

// The ArgumentBlock and the ResultBuffer are made once; each row points the
// entries at its values. The block is of a kind whose siteState does not
// persist, so it starts at zero on every row, and the marks are cleared for
// each row. The result buffer comes from the session's pool. A caller serves
// one thread at a time.
class RowCaller {
public:
    struct Result {
        std::uint32_t status;
        bool hasNumber;
        double number;
        const char* text;  // valid until the next row
        std::size_t textLength;
    };

    RowCaller(hostsim::Host& host, hostsim::Session& session, int slot, std::size_t argCount, bool utf8);

    int slot() const { return slot_; }
    std::size_t argCount() const { return values_.size(); }

    Result call(const std::vector<const Cell*>& row);

    // 0-based indexes of the arguments the last row marked.
    std::vector<int> marks();

private:
    static constexpr std::int64_t ResultRoom = 32767;  // as lix's default --result-length

    lix::ArgumentBlock* block() { return reinterpret_cast<lix::ArgumentBlock*>(block_.data()); }
    void callEntry(lix::ArgumentBlock* b, Result& r);

    hostsim::Host& host_;
    int slot_;
    Shape shape_;
    bool utf8_;
    void* entry_ = nullptr;
    std::vector<std::uint64_t> block_;
    std::vector<lix::CharacterValue> values_;
    std::vector<double> numbers_;
    lix::CharacterValue result_{};
};

}  // namespace lixpy
