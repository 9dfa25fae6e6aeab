// The lix subcommands.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "options.h"

namespace CLI {
class App;
}

namespace lixtool {

struct RngRequest {
    std::string method;
    bool list = false;
    std::uint64_t seed = 0;
    std::uint64_t key = 0;
    std::uint64_t stream = 0;
    double seedValue = 0;
    double keyValue = 0;
    std::string op = "generator";  // the stream's generator entry, or a method operation
    std::uint64_t skip = 0;
    std::optional<std::uint64_t> count;  // unset: 1, or endless with --raw
    bool raw = false;
};

void addRngOptions(CLI::App& rng, RngRequest& request);

// lix match: the files, the scorer and what it keeps.
struct MatchRequest {
    std::string queries;
    std::string choices;
    std::string scorer = "complev";
    std::optional<double> cutoff;
    std::vector<std::string> modifiers;
    std::size_t k = 0;
    unsigned workers = 1;
    std::vector<std::string> costs;  // OPERATION=COST, for COMPCOST
    bool json = false;
};

void addMatchOptions(CLI::App& match, MatchRequest& request);

int runEval(const Options& options);
int runInfo(const Options& options);
int runRng(const Options& options, const RngRequest& request);
int runMatch(const Options& options, const MatchRequest& request);
// lix help [TOPIC]: the reference's list, an entry, the methods, or a command's help.
int runHelp(const std::string& topic, const Options& options, const CLI::App& lix);

}  // namespace lixtool
