#include <gtest/gtest.h>

#include <string>

#include "strings/common/trimmed_length.h"

namespace {

std::int32_t naive(const std::string& s) {
    std::int32_t n = static_cast<std::int32_t>(s.size());
    while (n > 0 && s[static_cast<std::size_t>(n) - 1] == ' ') --n;
    return n;
}

// Every length and blank run around the word-at-a-time threshold, at every alignment.
TEST(TrimmedLength, AgreesWithBytewiseScan) {
    for (int offset = 0; offset < 8; ++offset) {
        for (int body = 0; body <= 40; ++body) {
            for (int blanks = 0; blanks <= 40; ++blanks) {
                std::string s(static_cast<std::size_t>(offset), 'x');
                s += std::string(static_cast<std::size_t>(body), 'a');
                if (body > 2) s[s.size() - 2] = ' ';  // an inner blank must not stop the scan
                s += std::string(static_cast<std::size_t>(blanks), ' ');
                const auto* p = reinterpret_cast<const std::uint8_t*>(s.data()) + offset;
                const std::string view = s.substr(static_cast<std::size_t>(offset));
                ASSERT_EQ(lix::TrimmedLength(p, static_cast<std::int32_t>(view.size())), naive(view))
                    << "offset " << offset << " body " << body << " blanks " << blanks;
            }
        }
    }
}

TEST(TrimmedLength, EmptyAndNegative) {
    EXPECT_EQ(lix::TrimmedLength(nullptr, 0), 0);
    EXPECT_EQ(lix::TrimmedLength(nullptr, -3), 0);
}

}  // namespace
