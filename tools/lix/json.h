// A small JSON writer for lix's one-object-a-line output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lixtool {

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(std::string_view name);

    // Each byte becomes the character of the same code (U+0000 to U+00FF),
    // so any byte survives the trip.
    JsonWriter& bytes(std::string_view value);
    // UTF-8 text; a byte that begins no well-formed sequence becomes U+FFFD.
    JsonWriter& utf8(std::string_view value);
    JsonWriter& integer(std::int64_t value);
    JsonWriter& unsignedInteger(std::uint64_t value);
    // Finite doubles in their shortest exact form; anything else as null.
    JsonWriter& number(double value);
    JsonWriter& boolean(bool value);
    JsonWriter& null();

    const std::string& str() const { return out_; }

private:
    void separate();
    void codePoint(std::uint32_t c);

    std::string out_;
    std::vector<bool> first_;  // per open container: nothing written yet
    bool afterKey_ = false;
};

}  // namespace lixtool
