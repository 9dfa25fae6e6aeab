// The lix subcommands.
#pragma once

#include "options.h"

namespace lixtool {

int runEval(const Options& options);
int runInfo(const Options& options);
int runRng(int argc, char** argv);

}  // namespace lixtool
