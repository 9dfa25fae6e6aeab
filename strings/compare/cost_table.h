// The CostTable of the generalised edit distance: fifteen signed 64-bit
// words that COMPCOST writes into the session and COMPGED reads, the
// built-in DefaultCostTable used while a session has none, and the keywords
// that name the operations.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "host/records.h"

namespace lix {

namespace cost {

// Word numbers of the CostTable.
enum Word : int {
    minLengthCost = 0,  // least cost of an operation that changes the length difference by one
    Insert = 1,
    Delete = 2,
    Replace = 3,
    FInsert = 4,    // insertion before the first byte
    FDelete = 5,    // deletion before the first byte
    FReplace = 6,   // replacement of a first byte
    Append = 7,
    Truncate = 8,
    Double = 9,
    Single = 10,
    Swap = 11,
    Blank = 12,
    Punctuation = 13,
    Match = 14,
};
inline constexpr int Words = 15;

// An entry that is not set; in word 0 it marks the whole table invalid. In
// BLANK and PUNCTUATION it means the operation is not offered, elsewhere it
// is an ordinary (very high) cost. It is 2^32 - 1, not -1.
inline constexpr std::int64_t NotSet = 4294967295;

// The costs COMPCOST accepts.
inline constexpr std::int64_t Lowest = -2147483647;
inline constexpr std::int64_t Highest = 2147483647;

}  // namespace cost

// The table as it lies in host memory (allocated from the call context's pool).
struct CostTable {
    std::int64_t word[cost::Words];
};
static_assert(offsetof(CostTable, word) == 0);
static_assert(sizeof(CostTable) == 120);
static_assert(std::is_standard_layout_v<CostTable> && std::is_trivially_copyable_v<CostTable>);

inline constexpr CostTable DefaultCostTable{{
    10,   // minLengthCost
    100,  // INSERT
    100,  // DELETE
    100,  // REPLACE
    200,  // FINSERT
    200,  // FDELETE
    200,  // FREPLACE
    50,   // APPEND
    10,   // TRUNCATE
    20,   // DOUBLE
    20,   // SINGLE
    20,   // SWAP
    10,   // BLANK
    30,   // PUNCTUATION
    0,    // MATCH
}};

// An operation keyword: its first letter chooses the family, the remainder
// is matched against the rest of the text (any abbreviation counts).
struct CostKeyword {
    char first;
    const char* remainder;
    cost::Word entry;
};

// Families in the order their members are tried.
inline constexpr std::array<CostKeyword, 14> CostKeywords{{
    {'A', "PPEND", cost::Append},
    {'B', "LANK", cost::Blank},
    {'D', "ELETE", cost::Delete},
    {'D', "OUBLE", cost::Double},
    {'F', "INSERT", cost::FInsert},
    {'F', "DELETE", cost::FDelete},
    {'F', "REPLACE", cost::FReplace},
    {'I', "NSERT", cost::Insert},
    {'M', "ATCH", cost::Match},
    {'P', "UNCTUATION", cost::Punctuation},
    {'R', "EPLACE", cost::Replace},
    {'S', "INGLE", cost::Single},
    {'S', "WAP", cost::Swap},
    {'T', "RUNCATE", cost::Truncate},
}};

}  // namespace lix
