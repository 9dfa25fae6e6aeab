// lix: loads the module through the operating system's loader, hands it the
// substitute host and evaluates calls.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "options.h"

namespace {

constexpr char Usage[] =
    "usage: lix eval [options] EXPR... | -f FILE\n"
    "       lix info [options]\n"
    "       lix rng METHOD [--seed N] [--key N] [--stream N] [--seed-value X] [--key-value X]\n"
    "               [--op OP] [--skip N] [--count N] [--raw] [options]\n"
    "options: --json  --set NAME=VALUE  --set-int NAME=N  --set-double NAME=X  --set-text NAME=T\n"
    "         --options TEXT  --encoding latin1|utf-8  --site-kind K  --result-length N  --form N\n"
    "expressions: NAME(arg, ...) with 'text' ('' inside), 'hex'x, numbers, . for missing;\n"
    "             a prefix @SITE reuses the call site SITE\n";

int badInput(const std::string& what) {
    std::fprintf(stderr, "lix: %s\n", what.c_str());
    return lixtool::ExitBadInput;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs(Usage, stderr);
        return lixtool::ExitBadInput;
    }
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (command == "rng") return lixtool::runRng(argc, argv);
    if (command != "eval" && command != "info") return badInput("unknown command " + command);

    lixtool::Options options;
    std::string error;
    if (!lixtool::parseOptions(argc, argv, 2, options, error)) return badInput(error);
    return command == "eval" ? lixtool::runEval(options) : lixtool::runInfo(options);
}
