#include "python/row_caller.h"

#include <algorithm>
#include <cstring>

namespace lixpy {
namespace {

// What a numeric entry's result holds before the call: still there after it,
// the entry wrote no number.
constexpr std::uint64_t Unwritten = 0x7FF4DEADBEEF0001ull;

}  // namespace

Shape shapeOf(int slot) {
    const lix::SlotRow* row = lix::SlotRowOf(slot);
    if (row == nullptr || row->result == lix::SlotResult::None) return Shape::None;
    return row->result == lix::SlotResult::Character ? Shape::Character : Shape::Numeric;
}

RowCaller::RowCaller(hostsim::Host& host, hostsim::Session& session, int slot, std::size_t argCount, bool utf8)
    : host_(host),
      slot_(slot),
      shape_(shapeOf(slot)),
      utf8_(utf8),
      block_(lix::argumentBlockSize(static_cast<int>(argCount)) / 8 + 1),
      values_(argCount),
      numbers_(argCount) {
    entry_ = host.functionTable()[slot];
    block()->context = session.context();
    block()->form = lix::Form::Function;
    block()->siteKind = 'F';
    block()->argCount = static_cast<std::int32_t>(argCount);
    // A growable result whose room is already its whole length, which every
    // entry takes as it stands.
    lix::HostPool* pool = session.pool();
    result_.maxLength = ResultRoom;
    result_.pool = pool;
    result_.data = static_cast<std::uint8_t*>(pool->allocate(pool, ResultRoom, 0));
    result_.allocated = result_.data != nullptr ? ResultRoom : 0;
}

RowCaller::Result RowCaller::call(const std::vector<const Cell*>& row) {
    lix::ArgumentBlock* b = block();
    b->siteState = 0;
    lix::ArgumentEntry* entries = lix::argumentEntries(b);
    for (std::size_t i = 0; i < row.size(); ++i) {
        const Cell& v = *row[i];
        lix::ArgumentEntry& e = entries[i];
        e.marks = 0;
        if (v.kind == Cell::Number) {
            numbers_[i] = v.number;
            e.kind = lix::ArgKind::Numeric;
            e.value = &numbers_[i];
        } else if (v.kind == Cell::Text) {
            lix::CharacterValue& cv = values_[i];
            cv = {};
            cv.maxLength = cv.length = static_cast<std::int64_t>(v.length);
            // An empty text still points somewhere, as a host's does.
            cv.data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(v.data != nullptr ? v.data : ""));
            e.kind = static_cast<std::uint8_t>(lix::ArgKind::Character | (utf8_ ? lix::ArgKind::Encoded : 0));
            e.value = &cv;
        } else {
            e.kind = 0;
            e.value = nullptr;
        }
    }
    Result r{0, false, 0, nullptr, 0};
    callEntry(b, r);
    // Scratch blocks beyond the first chunk go back when a host's call ends;
    // between rows this caller plays that part.
    if (host_.scratchDepth() > 0) host_.scratchPool()->release(host_.scratchPool(), nullptr);
    return r;
}

std::vector<int> RowCaller::marks() {
    std::vector<int> out;
    const lix::ArgumentEntry* entries = lix::argumentEntries(block());
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (entries[i].marks & lix::MarkAtFault) out.push_back(static_cast<int>(i));
    return out;
}

void RowCaller::callEntry(lix::ArgumentBlock* b, Result& r) {
    if (shape_ == Shape::Numeric) {
        double number = 0;
        std::memcpy(&number, &Unwritten, sizeof number);
        r.status = reinterpret_cast<lix::NumericEntry>(entry_)(b, &number);
        std::uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        r.hasNumber = bits != Unwritten;
        r.number = number;
        return;
    }
    // The bytes the previous row left are cleared, as a fresh block would be.
    if (result_.data != nullptr && result_.length > 0)
        std::memset(result_.data, 0, static_cast<std::size_t>(std::min(result_.length, ResultRoom)));
    result_.length = 0;
    if (result_.data == nullptr) {
        r.status = lix::StatusNoMemory;
    } else if (lix::SlotRowOf(slot_)->entry == lix::EntryKind::Direct) {
        // These entries take the argument's CharacterValue itself.
        if (values_.size() != 1 || lix::argumentEntries(b)[0].value != &values_[0]) {
            r.status = lix::StatusInvalidArgument;
            return;
        }
        r.status = reinterpret_cast<lix::DirectEntry>(entry_)(&values_[0], &result_);
    } else {
        r.status = reinterpret_cast<lix::CharacterEntry>(entry_)(b, &result_);
    }
    if (shape_ == Shape::Character && result_.data != nullptr && result_.length > 0) {
        r.text = reinterpret_cast<const char*>(result_.data);
        r.textLength = static_cast<std::size_t>(std::min(result_.length, ResultRoom));
    }
}

}  // namespace lixpy
