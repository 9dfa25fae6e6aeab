// Typed access to the arguments of one call, read the same way by every entry.
#pragma once

#include <cstdint>
#include <type_traits>

#include "host/host.h"
#include "host/records.h"

namespace lix {

// A byte text with a 32-bit length, as the entries do their length arithmetic.
struct Text {
    const std::uint8_t* data = nullptr;
    std::int32_t length = 0;
};

inline Text textOf(const CharacterValue* value) noexcept {
    if (value == nullptr) return {};
    return {value->data, static_cast<std::int32_t>(value->length)};
}

class Arguments {
public:
    explicit Arguments(ArgumentBlock* block) noexcept
        : block_(block), entries_(argumentEntries(block)) {}

    ArgumentBlock* block() const noexcept { return block_; }
    CallContext* context() const noexcept { return block_->context; }
    int count() const noexcept { return block_->argCount; }
    ArgumentEntry& entry(int i) const noexcept { return entries_[i]; }

    // Argument i has a value; false for an index outside the call (a negative one included).
    bool present(int i) const noexcept { return i >= 0 && i < count() && entries_[i].value != nullptr; }
    bool isNumeric(int i) const noexcept { return (entries_[i].kind & ArgKind::Numeric) != 0; }
    bool isCharacter(int i) const noexcept { return (entries_[i].kind & ArgKind::Character) != 0; }
    bool isEncoded(int i) const noexcept { return (entries_[i].kind & ArgKind::Encoded) != 0; }

    double number(int i) const noexcept { return *static_cast<const double*>(entries_[i].value); }
    CharacterValue* character(int i) const noexcept {
        return static_cast<CharacterValue*>(entries_[i].value);
    }
    // The text of argument i; empty when it has no value or is not character.
    Text text(int i) const noexcept {
        return present(i) && (entries_[i].kind & ArgKind::AnyCharacter) != 0 ? textOf(character(i))
                                                                             : Text{};
    }

    void mark(int i) const noexcept { entries_[i].marks |= MarkAtFault; }
    // Marks argument i and returns StatusInvalidArgument.
    std::uint32_t reject(int i) const noexcept {
        mark(i);
        return StatusInvalidArgument;
    }
    // Issues the message that says why, marks argument i and returns
    // StatusInvalidArgument: the one way an entry refuses an argument.
    template <typename... Inserts>
    std::uint32_t reject(int i, CatalogMessage<Inserts...> message,
                         std::type_identity_t<Inserts>... inserts) const noexcept {
        host::issueMessage(message, inserts...);
        return reject(i);
    }

private:
    ArgumentBlock* block_;
    ArgumentEntry* entries_;
};

}  // namespace lix
