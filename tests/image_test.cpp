#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "host/records.h"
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

// mcn_main through the system loader: two arguments in, the image record out,
// in the platform's own calling convention.
TEST(Image, MainAnswersTheImageRecord) {
    hostsim::LoadedModule module = hostsim::loadModule(hostsim::defaultModulePath());
    ASSERT_TRUE(module.ok()) << module.error;
    void* vector[lix::HostVectorWords] = {};
    void* services[lix::HostServicesWords] = {};
    vector[lix::HostVectorWord::HostServices] = services;
    const lix::ImageInformation* image = module.mcnMain(vector, 0xFFFFFFFFFFFFFFFFull);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(std::memcmp(image->tag, "KRO_Image_Information=\0\0", 24), 0);
    EXPECT_EQ(image->count, 8u);
    ASSERT_NE(image->moduleList, nullptr);
    const lix::ModuleDescriptor* descriptor = image->moduleList[0];
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(image->moduleList[1], nullptr);
    EXPECT_EQ(descriptor->header, 0xFFFF0000u);
    EXPECT_STREQ(descriptor->name, "lixbotra");
    EXPECT_NE(descriptor->instanceEntry, nullptr);
    EXPECT_EQ(descriptor->lastWord, 15u);
}

#if defined(_WIN32)
// The names in the export directory of a loaded image, in the directory's
// order (sorted, as the loader requires), and its count of exported addresses.
struct ExportDirectory {
    std::vector<std::string> names;
    DWORD addresses = 0;
};

ExportDirectory exportDirectory(void* handle) {
    const auto* base = static_cast<const unsigned char*>(handle);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ExportDirectory result;
    if (entry.VirtualAddress == 0) return result;
    const auto* exports =
        reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
    const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        result.names.emplace_back(reinterpret_cast<const char*>(base + names[i]));
    result.addresses = exports->NumberOfFunctions;
    return result;
}

// The host finds the module's entries by name through the system loader; the
// DLL offers exactly the two, and nothing (not DllMain) besides.
TEST(Image, DllExportsExactlyTheTwoEntries) {
    hostsim::LoadedModule module = hostsim::loadModule(hostsim::defaultModulePath());
    ASSERT_TRUE(module.ok()) << module.error;
    ExportDirectory exports = exportDirectory(module.handle);
    EXPECT_EQ(exports.names, (std::vector<std::string>{"mcn_main", "qkvercn1"}));
    EXPECT_EQ(exports.addresses, 2u);
}
#endif

}  // namespace
