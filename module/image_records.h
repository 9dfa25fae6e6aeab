// The static records that describe the image to the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace lix {

struct ModuleDescriptor {
    std::uint32_t header;          // 0xFFFF0000
    std::uint32_t firstSize;       // 1024
    std::uint32_t secondSize;      // 1024
    char name[12];                 // "lixbotra", NUL-padded
    void** (*instanceEntry)();     // builds a FunctionTable
    std::uint32_t entryCount;      // 1
    std::uint32_t identificationA;
    std::uint32_t identificationB;
    std::uint32_t lastWord;        // 15
};
static_assert(offsetof(ModuleDescriptor, header) == 0x00);
static_assert(offsetof(ModuleDescriptor, firstSize) == 0x04);
static_assert(offsetof(ModuleDescriptor, secondSize) == 0x08);
static_assert(offsetof(ModuleDescriptor, name) == 0x0C);
static_assert(offsetof(ModuleDescriptor, instanceEntry) == 0x18);
static_assert(offsetof(ModuleDescriptor, entryCount) == 0x20);
static_assert(offsetof(ModuleDescriptor, identificationA) == 0x24);
static_assert(offsetof(ModuleDescriptor, identificationB) == 0x28);
static_assert(offsetof(ModuleDescriptor, lastWord) == 0x2C);
static_assert(sizeof(ModuleDescriptor) == 48);
static_assert(std::is_standard_layout_v<ModuleDescriptor>);

struct ImageInformation {
    char tag[24];                        // "KRO_Image_Information=", NUL-padded
    std::uint32_t imageIdentification;
    std::uint32_t count;                 // 8
    char version[6];
    char release[20];
    char buildDate[30];                  // "Dec 16 2026"
    const ModuleDescriptor* const* moduleList;
    const char* notice;
    char level[8];                       // three decimal digits
    const ModuleDescriptor* moduleListStorage[2];
};
static_assert(offsetof(ImageInformation, tag) == 0x00);
static_assert(offsetof(ImageInformation, imageIdentification) == 0x18);
static_assert(offsetof(ImageInformation, count) == 0x1C);
static_assert(offsetof(ImageInformation, version) == 0x20);
static_assert(offsetof(ImageInformation, release) == 0x26);
static_assert(offsetof(ImageInformation, buildDate) == 0x3A);
static_assert(offsetof(ImageInformation, moduleList) == 0x58);
static_assert(offsetof(ImageInformation, notice) == 0x60);
static_assert(offsetof(ImageInformation, level) == 0x68);
static_assert(offsetof(ImageInformation, moduleListStorage) == 0x70);
static_assert(sizeof(ImageInformation) == 128);
static_assert(std::is_standard_layout_v<ImageInformation>);

inline constexpr int VersionBlockWords = 26;
inline constexpr std::size_t VersionBlockBytes = 208;
inline constexpr std::size_t PatchFieldLength = 65;  // characters before the NUL

// Every text is NUL-terminated and writable; words 17 to 25 are zero.
struct VersionBlock {
    char* releaseCode;        // word 0
    char* buildTree;          // word 1
    char* empty2;             // word 2
    std::uint64_t buildTime;  // word 3: seconds since 1970-01-01 00:00 UTC
    char* base;               // word 4: "base"
    char* baseBuildText;      // word 5: opaque, after "base"
    char* fnc;                // word 6: "fnc"
    char* fncBuildText;       // word 7: opaque, after "fnc"
    char* empty8;             // word 8
    char* version;            // word 9: "version"
    char* separator;          // word 10: "::"
    char* empty11;            // word 11
    char* hotfixField;        // word 12: 65-character patch field
    char* versionBuildText;   // word 13: opaque, after the hotfix field
    char* descriptionField;   // word 14: 65-character patch field
    char* buildIdentifier;    // word 15
    char* buildDateTime;      // word 16: "Wed Dec 16 11:33:22 UTC 2026"
    std::uint64_t zero[9];    // words 17 to 25
};
static_assert(offsetof(VersionBlock, buildTime) == 3 * 8);
static_assert(offsetof(VersionBlock, hotfixField) == 12 * 8);
static_assert(offsetof(VersionBlock, descriptionField) == 14 * 8);
static_assert(offsetof(VersionBlock, buildDateTime) == 16 * 8);
static_assert(offsetof(VersionBlock, zero) == 17 * 8);
static_assert(sizeof(VersionBlock) == VersionBlockBytes);

const ImageInformation* ImageInformationRecord() noexcept;
const VersionBlock* VersionBlockRecord() noexcept;

}  // namespace lix
