// CharAtPosition, FirstChar, SubstringIndex and SUBPAD.
#include <cstring>

#include "host/arguments.h"
#include "host/host.h"
#include "strings/common/messages.h"
#include "strings/common/positions.h"
#include "strings/common/result_room.h"
#include "strings/util/util.h"

namespace lix {

namespace {

constexpr double TwoTo63 = 9223372036854775808.0;

// Argument i as a number; an absent value is missing.
double NumberOf(const Arguments& args, int i) noexcept {
    return args.present(i) ? args.number(i) : host::missingValue();
}

// Text arguments must not be numeric, number arguments must be.
bool IsText(const Arguments& args, int i) noexcept { return !args.present(i) || !args.isNumeric(i); }
bool IsNumber(const Arguments& args, int i) noexcept { return !args.present(i) || args.isNumeric(i); }

std::uint32_t RejectEmpty(const Arguments& args, int i, CharacterValue* result) noexcept {
    result->length = 0;
    return args.reject(i);
}

std::uint32_t EmptyResult(CharacterValue* result) noexcept {
    result->length = 0;
    return StatusOk;
}

std::uint32_t Unwritable(CharacterValue* result) noexcept {
    result->length = 0;
    return StatusInvalidArgument;
}

std::uint32_t OneByte(CharacterValue* result, std::uint8_t byte) noexcept {
    const std::uint32_t status = ReserveResultRoom(result, 1, FixedResult::AsGiven);
    if (status != StatusOk) return status;
    if (LacksStorage(result, 1)) return Unwritable(result);
    result->data[0] = byte;
    result->length = 1;
    return StatusOk;
}

}  // namespace

std::uint32_t CharAtPosition(ArgumentBlock* block, CharacterValue* result) noexcept {
    if (LacksResult(result)) return StatusInvalidArgument;
    if (result->maxLength <= 0) return StatusOk;
    const Arguments args(block);
    if (args.count() < 2) return StatusInvalidArgument;
    if (!IsText(args, 0)) return RejectEmpty(args, 0, result);
    if (!IsNumber(args, 1)) return RejectEmpty(args, 1, result);
    const Text text = args.text(0);
    const double p = NumberOf(args, 1);
    if (host::isMissing(p)) return RejectEmpty(args, 1, result);
    if (p > text.length || p < 1.0) return OneByte(result, ' ');
    return OneByte(result, text.data[static_cast<std::int32_t>(p) - 1]);
}

std::uint32_t FirstChar(CharacterValue* text, CharacterValue* result) noexcept {
    if (LacksResult(result)) return StatusInvalidArgument;
    if (result->maxLength <= 0) return StatusOk;
    return OneByte(result, text->length > 0 ? text->data[0] : ' ');
}

std::uint32_t SubstringIndex(ArgumentBlock* block, double* result) noexcept {
    const Arguments args(block);
    if (args.count() < 2) return StatusInvalidArgument;
    if (!IsText(args, 0)) return args.reject(0);
    if (!IsText(args, 1)) return args.reject(1);
    const Text text = args.text(0);
    const Text pattern = args.text(1);
    *result = FindSubstring(text.data, text.length, pattern.data, pattern.length) + 1;
    return StatusOk;
}

// A substring of n bytes from a 1-based position, padded with blanks where it
// runs past either end of the text. Two arguments: from position p to the
// end, start (p - 1) truncated. Three: n = L bytes from (p truncated) - 1.
std::uint32_t SUBPAD(ArgumentBlock* block, CharacterValue* result) noexcept {
    if (LacksResult(result)) return StatusInvalidArgument;
    const Arguments args(block);
    if (args.count() < 2) return StatusInvalidArgument;
    if (!IsText(args, 0)) return RejectEmpty(args, 0, result);
    if (!IsNumber(args, 1)) return RejectEmpty(args, 1, result);
    const Text text = args.text(0);
    const std::int64_t len = text.length > 0 ? text.length : 0;
    const double p = NumberOf(args, 1);
    if (host::isMissing(p)) return RejectEmpty(args, 1, result);

    std::int64_t start = 0;
    std::int64_t n = 0;
    bool blanks = false;  // the field lies wholly outside the text
    if (args.count() < 3 || !args.present(2)) {
        if (p > static_cast<double>(len)) return EmptyResult(result);
        if (p <= -TwoTo63) return RejectEmpty(args, 1, result);
        start = TruncateToInt64(p - 1.0);
        // A position far before the text gives a length past the 64-bit range.
        n = SubtractSaturated(len, start);
    } else {
        if (!args.isNumeric(2)) return RejectEmpty(args, 2, result);
        const double length = args.number(2);
        if (host::isMissing(length) || length > TwoTo63 || length < 0) {
            return RejectEmpty(args, 2, result);
        }
        if (length < 1) return EmptyResult(result);
        n = TruncateToInt64(length);  // 2^63 itself saturates
        if (p <= -TwoTo63) return RejectEmpty(args, 1, result);
        const std::int32_t q = TruncateToInt32OrFarBefore(p);
        if (q > len) {
            blanks = true;
        } else {
            start = static_cast<std::int64_t>(q) - 1;
        }
    }

    if (n > result->maxLength) {
        host::issueMessage(Message::FieldCut, "SUBPAD", n, result->maxLength);
        n = result->maxLength > 0 ? result->maxLength : 0;
    }
    if (start < -n) blanks = true;
    const std::uint32_t status = ReserveResultRoom(result, n, FixedResult::AsGiven);
    if (status != StatusOk) return status;
    if (LacksStorage(result, n)) return Unwritable(result);

    std::uint8_t* field = result->data;
    if (blanks) {
        if (n > 0) std::memset(field, ' ', static_cast<std::size_t>(n));
    } else if (start < 0) {
        std::memset(field, ' ', static_cast<std::size_t>(-start));
        CopyPadded(text.data, len, field - start, n + start);
    } else {
        CopyPadded(text.data + start, len - start, field, n);
    }
    result->length = n;
    return StatusOk;
}

}  // namespace lix
