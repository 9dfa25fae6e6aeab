// Plain references for the Levenshtein kernels, used by the tests, the
// fuzz targets and the benchmarks: the textbook dynamic programme and the
// banded two-row procedure written out step by step.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace reference {

// Bytes compared through `fold` (a 256-byte map) when it is given.
inline bool sameByte(char x, char y, const std::uint8_t* fold) {
    const auto a = static_cast<std::uint8_t>(x), b = static_cast<std::uint8_t>(y);
    return fold != nullptr ? fold[a] == fold[b] : a == b;
}

// The textbook dynamic programme over two rows, `prev` and `cur` (resized to
// len(b) + 1; a caller may keep them from call to call).
inline int levenshtein(const std::string& a, const std::string& b, const std::uint8_t* fold, std::vector<int>& prev,
                       std::vector<int>& cur) {
    prev.resize(b.size() + 1);
    cur.resize(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) prev[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        cur[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j)
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (sameByte(a[i - 1], b[j - 1], fold) ? 0 : 1)});
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

inline int levenshtein(const std::string& a, const std::string& b, const std::uint8_t* fold = nullptr) {
    std::vector<int> prev, cur;
    return levenshtein(a, b, fold, prev, cur);
}

// The banded procedure step by step, written plainly: length test, common
// prefix then suffix, shorter remainder as columns, band of cutoff around the
// diagonal with sentinels just outside it, row-minimum exit, min with cutoff.
inline int bandedLevenshtein(std::string a, std::string b, int cutoff, const std::uint8_t* fold = nullptr) {
    constexpr int Sentinel = 999999;
    const int la = static_cast<int>(a.size()), lb = static_cast<int>(b.size());
    if (std::abs(la - lb) > cutoff) return cutoff;
    auto eq = [&](char x, char y) { return sameByte(x, y, fold); };
    std::size_t p = 0;
    while (p < a.size() && p < b.size() && eq(a[p], b[p])) ++p;
    a.erase(0, p);
    b.erase(0, p);
    while (!a.empty() && !b.empty() && eq(a.back(), b.back())) {
        a.pop_back();
        b.pop_back();
    }
    if (a.empty()) return static_cast<int>(b.size());
    if (b.empty()) return static_cast<int>(a.size());
    const std::string& shorter = a.size() <= b.size() ? a : b;
    const std::string& longer = a.size() <= b.size() ? b : a;
    const int s = static_cast<int>(shorter.size()), l = static_cast<int>(longer.size());
    const bool band = cutoff < 999999;
    std::vector<int> row0(static_cast<std::size_t>(s) + 1, -7), row1(static_cast<std::size_t>(s) + 1, -7);
    std::vector<int>* prev = &row0;
    std::vector<int>* cur = &row1;
    int hi = std::min(s, cutoff + 1);
    for (int j = 0; j <= hi; ++j) (*prev)[j] = j;
    int lastPrev = hi;
    for (int m = 1; m <= l; ++m) {
        const int first = band ? std::max(1, m - cutoff - 1) : 1;
        const int last = band ? std::min(s, cutoff + m) : s;
        for (int g = lastPrev + 1; g <= last; ++g) (*prev)[g] = Sentinel;
        lastPrev = last;
        (*cur)[first - 1] = first == 1 ? m : Sentinel;
        int rowMin = (*cur)[first - 1];
        for (int j = first; j <= last; ++j) {
            const int diag = (*prev)[j - 1] + (eq(shorter[j - 1], longer[m - 1]) ? 0 : 1);
            (*cur)[j] = std::min({(*cur)[j - 1] + 1, (*prev)[j] + 1, diag});
            rowMin = std::min(rowMin, (*cur)[j]);
        }
        if (rowMin >= cutoff) return cutoff;
        std::swap(prev, cur);
    }
    return std::min((*prev)[s], cutoff);
}

}  // namespace reference
