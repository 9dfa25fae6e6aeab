#include "json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lixtool {

void JsonWriter::separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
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
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
        out_ += buffer;
    } else if (c < 0x80) {
        out_.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out_.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out_.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out_.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out_.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out_.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out_.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out_.push_back(static_cast<char>(0x80 | (c & 0x3F)));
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
        const auto b = static_cast<unsigned char>(value[i]);
        const int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
        bool valid = b < 0x80 || extra > 0;
        std::uint32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : extra == 1 ? b & 0x1F : b;
        for (int k = 1; valid && k <= extra; ++k) {
            const std::size_t at = i + static_cast<std::size_t>(k);
            valid = at < value.size() && (static_cast<unsigned char>(value[at]) & 0xC0) == 0x80;
            if (valid) c = (c << 6) | (static_cast<unsigned char>(value[at]) & 0x3F);
        }
        if (valid && extra > 0 && ((c >= 0xD800 && c < 0xE000) || c > 0x10FFFF ||
                                   (extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000)))
            valid = false;
        if (!valid) {
            codePoint(b);
            ++i;
        } else {
            codePoint(c);
            i += static_cast<std::size_t>(extra) + 1;
        }
    }
    out_.push_back('"');
    return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t value) {
    separate();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::unsignedInteger(std::uint64_t value) {
    separate();
    out_ += std::to_string(value);
    return *this;
}

JsonWriter& JsonWriter::number(double value) {
    if (!std::isfinite(value)) return null();
    separate();
    char buffer[40];
    if (value == std::floor(value) && std::fabs(value) < 9007199254740992.0) {
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
        out_ += value == 0 && std::signbit(value) ? "-0" : buffer;
        return *this;
    }
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    out_ += buffer;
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
