/*
 * Builds JSON text in one string as the caller chains calls. Before writing a value, each value
 * method calls separate(), which puts a comma before every value but the first in the open
 * container. first_ is a stack with one "nothing written yet" flag per open object or array.
 * afterKey_ keeps the comma out between a key and its value. Each begin call must be matched by
 * its end call, and inside an object key() must come before each value.
 */
#include "json.h"

#include <cmath>

#include "numbers.h"
#include "text_codec.h"

namespace lixtool {

void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    // With no open container, as for a lone top-level value, nothing is written.
    if (!first_.empty()) {
        if (!first_.back()) out_.push_back(',');
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject() {
    separate();
    out_.push_back('{');
    first_.push_back(true);
    return *this;
}
// Closing needs no comma, so separate() is not called. The container's flag is dropped here.
JsonWriter& JsonWriter::endObject() {
    out_.push_back('}');
    first_.pop_back();
    return *this;
}
JsonWriter& JsonWriter::beginArray() {
    separate();
    out_.push_back('[');
    first_.push_back(true);
    return *this;
}
JsonWriter& JsonWriter::endArray() {
    out_.push_back(']');
    first_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
    separate();
    afterKey_ = true;  // the name is written as a value that needs no separator
    utf8(name);
    out_.push_back(':');
    // Set again after the colon so that the member's value skips separate() and writes no comma
    // after the colon.
    afterKey_ = true;
    return *this;
}

void JsonWriter::codePoint(std::uint32_t c) {
    switch (c) {
        case '"': out_ += "\\\""; return;
        case '\\': out_ += "\\\\"; return;
        case '\b': out_ += "\\b"; return;
        case '\f': out_ += "\\f"; return;
        case '\n': out_ += "\\n"; return;
        case '\r': out_ += "\\r"; return;
        case '\t': out_ += "\\t"; return;
        default: break;
    }
    if (c < 0x20 || c == 0x7F) {
        static constexpr char Digits[] = "0123456789abcdef";
        out_ += "\\u00";
        out_.push_back(Digits[c >> 4]);
        out_.push_back(Digits[c & 0x0F]);
    } else {
        // Every other code point, including the 0x80 to 0xFF range that bytes() produces, is
        // handed to appendUtf8.
        appendUtf8(out_, c);
    }
}

JsonWriter& JsonWriter::bytes(std::string_view value) {
    separate();
    out_.push_back('"');
    for (char c : value) codePoint(static_cast<unsigned char>(c));
    out_.push_back('"');
    return *this;
}

JsonWriter& JsonWriter::utf8(std::string_view value) {
    separate();
    out_.push_back('"');
    for (std::size_t i = 0; i < value.size();) {
        std::uint32_t c = 0;
        const std::size_t n = utf8Sequence(value, i, c);
        // When utf8Sequence returns 0, U+FFFD is written and the scan moves on by one byte, so the
        // loop always advances.
        codePoint(n == 0 ? 0xFFFD : c);
        i += n == 0 ? 1 : n;
    }
    out_.push_back('"');
    return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
    separate();
    out_ += formatSigned(value);
    return *this;
}

JsonWriter& JsonWriter::unsignedInteger(std::uint64_t value) {
    separate();
    out_ += formatUnsigned(value);
    return *this;
}

JsonWriter& JsonWriter::number(double value) {
    // JSON has no infinity or NaN, so these become null.
    if (!std::isfinite(value)) return null();
    separate();
    out_ += formatDouble(value);
    return *this;
}

JsonWriter& JsonWriter::boolean(bool value) {
    separate();
    out_ += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    out_ += "null";
    return *this;
}

}  // namespace lixtool
