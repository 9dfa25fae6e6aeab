// Writes fuzz input that FuzzedDataProvider reads back as chosen values:
// integers are read from the end of the input (most significant byte last),
// texts from its front (a backslash doubled; a backslash and another byte
// end a text). Used to turn the test tables' calls into seed inputs.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace fuzz {

class SeedWriter {
public:
    template <typename T>
    void inRange(T value, T min, T max) {
        using U = std::make_unsigned_t<T>;
        const std::uint64_t range = static_cast<std::uint64_t>(static_cast<U>(max) - static_cast<U>(min));
        const std::uint64_t r = static_cast<std::uint64_t>(static_cast<U>(value) - static_cast<U>(min));
        int bytes = 0;
        for (int offset = 0; offset < static_cast<int>(sizeof(T)) * 8 && (range >> offset) > 0; offset += 8) ++bytes;
        // The first byte read is the most significant.
        for (int b = bytes - 1; b >= 0; --b) back_.push_back(static_cast<std::uint8_t>(r >> (8 * b)));
    }
    void boolean(bool b) { inRange<std::uint8_t>(b ? 1 : 0, 0, 255); }
    template <typename T>
    void integral(T value) {
        inRange<T>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    }
    void text(const std::string& s) {
        for (char c : s) {
            front_.push_back(c);
            if (c == '\\') front_.push_back('\\');
        }
        front_ += "\\e";
    }
    std::string bytes() const {
        std::string out = front_;
        for (auto it = back_.rbegin(); it != back_.rend(); ++it) out.push_back(static_cast<char>(*it));
        return out;
    }

private:
    std::string front_;
    std::vector<std::uint8_t> back_;  // in the order they are read
};

}  // namespace fuzz
