// The nineteen generator methods and the names that select them, as the
// module's own selection answers: lix rng --list and lix help methods.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hostsim {
class Host;
}

namespace lixtool {

struct MethodInfo {
    std::string name;
    std::vector<std::string> aliases;  // other names that select it
    std::string description;
    std::uint32_t outputBits = 0;  // 0: the hardware method's own width
    std::uint64_t maxSeed = 0;
    std::uint64_t maxKey = 0;  // 0: no key
    bool takesSeed = false;
    bool available = true;  // false: the hardware method on a processor without it
};

// Every method, each set up in turn in a scratch record, with the aliases
// that the module's selection maps to it. The host must be current for the
// module's code run in this process (see InProcessHost).
std::vector<MethodInfo> describeMethods();

// The table printed by lix rng --list.
std::string methodTable(const std::vector<MethodInfo>& methods);

// Every method name and alias lix knows of, upper case.
const std::vector<std::string_view>& methodNames();

}  // namespace lixtool
