// Tests that crash on purpose. The harness runs them one at a time and
// expects the program to end with a non-zero status before it finishes.
#include <gtest/gtest.h>

namespace {

TEST(CrashProbe, IllegalInstruction) {
    __builtin_trap();  // what the module does if the host returns from a fatal error
}

TEST(CrashProbe, AccessViolation) {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

}  // namespace
