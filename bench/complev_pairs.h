// The pairs COMPLEV is measured on: random texts, similar texts and names.
// Sets: 0 random pairs (independent texts over 26 letters and blanks),
// 1 similar pairs (a text against a copy with one replacement in twenty
// bytes), 2 names (5 to 20 bytes against one or two typing errors; length
// ignored).
#pragma once

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace bench {

enum Set : int { Random = 0, Similar = 1, Names = 2 };

struct Pair {
    std::string a, b;
};

inline std::string RandomText(std::mt19937_64& rng, std::size_t n) {
    std::string s(n, ' ');
    for (char& c : s) c = "etaoinshrdlucmfwypvbgkjqxz    "[rng() % 30];
    return s;
}

// Names of 5 to 20 bytes and a variant of each with one or two typing errors.
inline std::vector<Pair> NamePairs() {
    const char* first[] = {"Anna", "Bartholomew", "Christina", "Dmitri", "Eleanor", "Francesca",
                           "Gwendolyn", "Hiroshi", "Isabella", "Jonathan", "Katarzyna", "Leopold"};
    const char* last[] = {"Smith", "Okonkwo", "Fitzgerald", "Nakamura", "Andersson", "Hernandez",
                          "Kowalski", "Papadopoulos", "Nguyen", "Oyelaran", "Lindqvist", "Moreau"};
    std::mt19937_64 rng(42);
    std::vector<Pair> pairs;
    for (int i = 0; i < 512; ++i) {
        std::string name = std::string(first[rng() % 12]) + " " + last[rng() % 12];
        if (name.size() > 20) name.resize(20);
        std::string typo = name;
        for (int e = 0; e < 1 + static_cast<int>(rng() % 2); ++e) {
            const std::size_t at = rng() % typo.size();
            switch (rng() % 3) {
                case 0: typo[at] = static_cast<char>('a' + rng() % 26); break;
                case 1: typo.insert(at, 1, static_cast<char>('a' + rng() % 26)); break;
                default: typo.erase(at, 1); break;
            }
        }
        pairs.push_back({name, typo});
    }
    return pairs;
}

// Pairs of one set and length: several, so that a run is not one lucky pair.
// Not for several threads at once: its cache is not locked.
inline const std::vector<Pair>& Pairs(int set, std::size_t n) {
    static std::vector<std::pair<std::pair<int, std::size_t>, std::vector<Pair>>> cache;
    for (auto& [key, pairs] : cache)
        if (key == std::pair{set, n}) return pairs;
    std::vector<Pair> pairs;
    if (set == Names) {
        pairs = NamePairs();
    } else {
        std::mt19937_64 rng(n * 2 + static_cast<std::size_t>(set));
        const int count = n >= 16384 ? 2 : 4;
        for (int k = 0; k < count; ++k) {
            Pair p{RandomText(rng, n), {}};
            if (set == Random) {
                p.b = RandomText(rng, n);
            } else {
                p.b = p.a;
                for (std::size_t e = 0; e < std::max<std::size_t>(n / 20, 1); ++e)
                    p.b[rng() % n] = static_cast<char>('a' + rng() % 26);
            }
            // Neither text ends in a blank: the module would trim it, the peers not.
            p.a.back() = 'e';
            p.b.back() = 'e';
            pairs.push_back(std::move(p));
        }
    }
    cache.push_back({{set, n}, std::move(pairs)});
    return cache.back().second;
}

}  // namespace bench
