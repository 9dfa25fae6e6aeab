// The CAT family: seven names over one concatenation core. The members
// differ only in how pieces are trimmed, what separates them and whether
// argument 0 is the separator; a small mode record says which.
#include "strings/concat/concat.h"

#include <cstring>

#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/justify.h"
#include "strings/common/messages.h"
#include "strings/common/numeric_piece.h"
#include "strings/common/result_room.h"
#include "strings/common/trimmed_length.h"

namespace lix {

namespace {

enum class Trim : std::uint8_t { None, Trailing, Both };
enum class Separator : std::uint8_t { None, Blank, CommaBlank, Argument };

struct CatMode {
    const char* name;
    Trim trim;
    Separator separator;
    bool separatorBeforeEmpty;  // every piece but the first gets one, empty or not
    bool hasCallForm;
};

constexpr CatMode ModeCat{"CAT", Trim::None, Separator::None, false, false};
constexpr CatMode ModeCatb{"CATB", Trim::Both, Separator::Blank, false, true};
constexpr CatMode ModeCatc{"CATC", Trim::Both, Separator::CommaBlank, false, true};
constexpr CatMode ModeCatm{"CATM", Trim::Both, Separator::Argument, true, true};
constexpr CatMode ModeCats{"CATS", Trim::Both, Separator::None, false, true};
constexpr CatMode ModeCatt{"CATT", Trim::Trailing, Separator::None, false, true};
constexpr CatMode ModeCatx{"CATX", Trim::Both, Separator::Argument, false, true};

constexpr std::uint8_t CommaBlank[] = {',', ' '};

// The text of argument i: numeric through the host's formatter, character
// trimmed as the member asks. A negative length counts as empty.
Piece PieceOf(const Arguments& args, int i, Trim trim, NumericText& buffer) noexcept {
    if (!args.present(i)) return {};
    if (args.isNumeric(i)) return NumericPiece(args.number(i), args.context(), buffer);
    const Text text = args.text(i);
    Piece piece{text.data, text.length > 0 ? text.length : 0};
    if (trim == Trim::None || piece.length == 0) return piece;
    piece.length = TrimmedLength(piece.data, static_cast<std::int32_t>(piece.length));
    if (trim == Trim::Both) {
        while (piece.length > 0 && *piece.data == ' ') {
            ++piece.data;
            --piece.length;
        }
    }
    return piece;
}

// What the whole concatenation can need: every character argument's length,
// the widest numeric field for a numeric one, and the member's separator
// allowance per argument. Counting the widest field (not the usual 12) keeps
// a numeric piece of a 32-wide field from being cut when it would have fit.
std::int64_t SizeEstimate(const Arguments& args, std::int64_t perArgument) noexcept {
    std::int64_t estimate = 0;
    for (int i = 0; i < args.count(); ++i) {
        if (!args.present(i)) continue;
        if (args.isNumeric(i)) {
            estimate += NumericPieceMaxLength;
        } else {
            const std::int64_t length = args.character(i)->length;
            estimate += length > 0 ? length : 0;
        }
        estimate += perArgument;
    }
    return estimate;
}

std::uint32_t Concatenate(const CatMode& mode, ArgumentBlock* block, CharacterValue* result) noexcept {
    const Arguments args(block);
    const int count = args.count();
    const bool callForm = mode.hasCallForm && block->form == Form::Call;

    // The separator: a fixed one, or argument 0 with its full length.
    NumericText separatorBuffer;
    Piece separator;
    int first = 0;  // the first piece argument
    switch (mode.separator) {
        case Separator::None: break;
        case Separator::Blank: separator = {CommaBlank + 1, 1}; break;
        case Separator::CommaBlank: separator = {CommaBlank, 2}; break;
        case Separator::Argument:
            separator = PieceOf(args, 0, Trim::None, separatorBuffer);
            first = 1;
            break;
    }

    // In the call form the first piece argument is the target and the result;
    // elsewhere a result pointer is needed.
    CharacterValue* target = result;
    if (callForm) {
        if (count <= first) return StatusOk;  // nothing to append to
        if (!args.present(first) || args.isNumeric(first)) return args.reject(first);
        target = args.character(first);
    } else if (LacksResult(result)) {
        return StatusInvalidArgument;
    }

    // Sizing: grow the result once, before anything is written. Without a
    // result pointer the call-form target is never grown: the host may hold
    // pointers into its storage, so it is filled only as far as it goes.
    if (result != nullptr && (block->form != Form::Function || result->pool != nullptr)) {
        const std::uint32_t status =
            ReserveResultRoom(result, SizeEstimate(args, separator.length), FixedResult::RecordRoom);
        if (status != StatusOk) return status;
    }

    std::int64_t capacity = ResultRoom(target);
    if (capacity < 0) capacity = 0;
    std::uint8_t* out = target->data;
    // Room without storage behind it cannot be written (nor a kept text read).
    if (out == nullptr && capacity > 0) {
        if (callForm) args.mark(first);
        return StatusInvalidArgument;
    }
    std::int64_t written = 0;
    int next = first;

    // The call form keeps the target's text without trailing blanks; all but
    // CATT move it to the start of the field first.
    if (callForm) {
        std::int64_t held = target->length < capacity ? target->length : capacity;
        if (held > INT32_MAX) held = INT32_MAX;
        const std::int32_t kept = TrimmedLength(out, held > 0 ? static_cast<std::int32_t>(held) : 0);
        written = mode.trim == Trim::Trailing ? kept : JustifyInPlace(out, kept, 'L').length;
        next = first + 1;
    }

    std::int64_t total = written;
    bool cut = false;
    for (int i = next; i < count; ++i) {
        NumericText buffer;
        const Piece piece = PieceOf(args, i, mode.trim, buffer);
        const bool separated = mode.separatorBeforeEmpty ? (callForm || i > first)
                                                         : (piece.length > 0 && written > 0);
        if (separated && separator.length > 0) {
            total += separator.length;
            // A separator is written whole or not at all.
            if (total <= capacity) {
                std::memmove(out + written, separator.data, static_cast<std::size_t>(separator.length));
                written += separator.length;
            }
        }
        if (piece.length == 0) continue;
        total += piece.length;
        std::int64_t n = piece.length;
        if (total > capacity) {
            n = capacity - (total - piece.length);
            if (n < 0) n = 0;
            if (!cut) {
                cut = true;
                args.mark(i);
            }
        }
        // A piece may be the target itself; memmove copes with the overlap.
        if (n > 0) std::memmove(out + written, piece.data, static_cast<std::size_t>(n));
        written += n;
    }

    if (callForm) {
        if (written > target->length) target->length = written;
    } else {
        target->length = written;
    }
    if (total <= capacity) return StatusOk;
    return WarnResultCut(block, callForm ? Message::TargetCut : Message::ResultCut, mode.name, total,
                         capacity);
}

}  // namespace

std::uint32_t CAT(ArgumentBlock* args, CharacterValue* result) noexcept {
    return Concatenate(ModeCat, args, result);
}
std::uint32_t CATB(ArgumentBlock* args, CharacterValue* result) noexcept {
    return Concatenate(ModeCatb, args, result);
}
std::uint32_t CATC(ArgumentBlock* args, CharacterValue* result) noexcept {
    return Concatenate(ModeCatc, args, result);
}
std::uint32_t CATM(ArgumentBlock* args, CharacterValue* result) noexcept {
    return Concatenate(ModeCatm, args, result);
}
std::uint32_t CATS(ArgumentBlock* args, CharacterValue* result) noexcept {
    return Concatenate(ModeCats, args, result);
}
std::uint32_t CATT(ArgumentBlock* args, CharacterValue* result) noexcept {
    return Concatenate(ModeCatt, args, result);
}
std::uint32_t CATX(ArgumentBlock* args, CharacterValue* result) noexcept {
    return Concatenate(ModeCatx, args, result);
}

}  // namespace lix
