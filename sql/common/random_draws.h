// Draws from a fresh random stream, made as lix rng makes one (the module's
// stream code run in this process against a substitute host of its own),
// for the SQL functions lixbotra_random.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lixsql {

struct RandomRequest {
    std::string method;
    std::uint64_t seed = 0;
    std::uint64_t key = 0;
    std::uint64_t stream = 0;
    std::string op = "generator";  // the generator entry, or a method operation (lix rng --op)
    std::uint64_t skip = 0;
    std::uint64_t count = 1;
};

struct RandomDraws {
    bool integers = false;              // next32 / next64: words, else reals
    std::vector<double> reals;
    std::vector<std::uint64_t> words;
    std::vector<std::string> lines;     // each draw as lix rng prints it
    std::string method;                 // the method used
    std::uint32_t status = 0;           // the stream's status
    std::vector<std::string> messages;  // the stream's messages that passed its filter
    std::string error;                  // set when nothing could be drawn
};

// Never throws.
RandomDraws drawRandom(const RandomRequest& request) noexcept;

}  // namespace lixsql
