#include <gtest/gtest.h>

#include <cstring>

#include "hostsim/module_loader.h"
#include "module/image_records.h"

namespace {

TEST(Image, VersionBlockIsCopiedWhole) {
    hostsim::LoadedModule module = hostsim::loadModule(hostsim::defaultModulePath());
    ASSERT_TRUE(module.ok()) << module.error;
    unsigned char buffer[256];
    std::memset(buffer, 0xAB, sizeof buffer);
    EXPECT_EQ(module.qkvercn1(buffer), 0u);
    lix::VersionBlock block;
    std::memcpy(&block, buffer, sizeof block);
    for (std::uint64_t word : block.zero) EXPECT_EQ(word, 0u);
    EXPECT_EQ(buffer[208], 0xAB);  // nothing past the 208 bytes
    EXPECT_STREQ(block.base, "base");
    EXPECT_EQ(std::strlen(block.hotfixField), lix::PatchFieldLength);
}

}  // namespace
