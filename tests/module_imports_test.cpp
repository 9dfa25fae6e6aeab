// The built library's dynamic symbols: it imports no allocator and no
// exception machinery, and exports exactly its two entries.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "hostsim/module_loader.h"

namespace {

#if defined(__linux__)
// Symbol names from `nm -D` with the given filter, versions stripped.
std::set<std::string> dynamicSymbols(const std::string& filter, bool& ok) {
    // The module path is quoted, and stderr is discarded so that a failing nm shows up only as a
    // nonzero exit status.
    const std::string command = "nm -D " + filter + " \"" + hostsim::defaultModulePath() + "\" 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    std::set<std::string> names;
    ok = pipe != nullptr;
    if (!ok) return names;
    std::string text;
    char buffer[4096];
    // The whole output is read before pclose, which waits for nm to exit.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ok = pclose(pipe) == 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // The name is the last space-separated field; any version suffix from '@' on is dropped.
        std::string name = line.substr(line.find_last_of(' ') + 1);
        name = name.substr(0, name.find('@'));
        if (!name.empty()) names.insert(name);
    }
    return names;
}

// Allocator and exception runtime names are matched exactly, and the mangled operator new and
// delete families by prefix.
bool forbiddenImport(const std::string& name) {
    static const std::set<std::string> exact{"malloc", "calloc", "realloc", "free", "aligned_alloc",
                                             "posix_memalign", "__cxa_throw", "__cxa_allocate_exception",
                                             "__cxa_begin_catch", "__gxx_personality_v0"};
    if (exact.count(name) != 0) return true;
    for (const char* prefix : {"_Znw", "_Zna", "_Zdl", "_Zda"})  // operator new, new[], delete, delete[]
        if (name.rfind(prefix, 0) == 0) return true;
    return false;
}
#endif

TEST(ModuleImports, NoAllocatorNoExceptionsTwoExports) {
#if !defined(__linux__)
    GTEST_SKIP() << "the symbol check reads ELF symbols";
#else
    bool ok = false;
    const std::set<std::string> undefined = dynamicSymbols("--undefined-only", ok);
    // Only an nm failure on the first run skips the test; after that the second run must succeed.
    if (!ok) GTEST_SKIP() << "nm is not available";
    for (const std::string& name : undefined) EXPECT_FALSE(forbiddenImport(name)) << name;

    const std::set<std::string> defined = dynamicSymbols("--defined-only", ok);
    ASSERT_TRUE(ok);
    // The defined set must be exactly these two names, so any extra export fails.
    EXPECT_EQ(defined, (std::set<std::string>{"mcn_main", "qkvercn1"}));
#endif
}

}  // namespace
