// ImageInformation, ModuleDescriptor and VersionBlock of this image.
#include "module/image_records.h"

#include "module/build_stamp.h"
#include "module/function_table.h"

namespace lix {
namespace {

constexpr std::uint32_t ImageIdentification = 0x4C584254;  // "LXBT"
constexpr std::uint32_t IdentificationA = 0x000A0001;
constexpr std::uint32_t IdentificationB = 0x00000001;

constexpr ModuleDescriptor descriptor{
    0xFFFF0000u, 1024, 1024, "lixbotra", &buildFunctionTable, 1, IdentificationA, IdentificationB,
    15};

constexpr char notice[] =
    "lixbotra string and random-number module. Copyright (c) 2026 the lixbotra developers.";

constexpr ImageInformation image{
    "KRO_Image_Information=",
    ImageIdentification,
    8,
    LIX_VERSION_TEXT,
    LIX_RELEASE_TEXT,
    LIX_BUILD_DATE_TEXT,
    image.moduleListStorage,
    notice,
    LIX_LEVEL_TEXT,
    {&descriptor, nullptr},
};

// The version texts live in writable static storage so that a later tool can
// patch the two fixed-width fields in place.
char releaseCode[] = LIX_RELEASE_TEXT;
char buildTree[] = "lixbotra/" LIX_VERSION_TEXT;
char emptyText0[] = "";
char baseText[] = "base";
char buildText5[] = "bGl4Ym90cmEtYmFzZQ==";
char fncText[] = "fnc";
char buildText7[] = "bGl4Ym90cmEtZm5j";
char emptyText8[] = "";
char versionText[] = "version";
char separatorText[] = "::";
char emptyText11[] = "";
char hotfixField[] = "KRO_VERSION_HOTFIX_NUMBER=                                       ";
char buildText13[] = "bGl4Ym90cmEtdmVyc2lvbg==";
char descriptionField[] = "VERCON_IMAGE_DESCRIPTION=                                        ";
char buildIdentifier[] = LIX_BUILD_IDENTIFIER;
char buildDateTime[] = LIX_BUILD_DATE_TIME_TEXT;

static_assert(sizeof(hotfixField) == PatchFieldLength + 1);
static_assert(sizeof(descriptionField) == PatchFieldLength + 1);

constinit const VersionBlock block{
    releaseCode, buildTree,  emptyText0,       LIX_BUILD_TIME, baseText,   buildText5,
    fncText,     buildText7, emptyText8,       versionText,    separatorText, emptyText11,
    hotfixField, buildText13, descriptionField, buildIdentifier, buildDateTime, {},
};

}  // namespace

const ImageInformation* imageInformation() noexcept { return &image; }
const VersionBlock* versionBlock() noexcept { return &block; }

}  // namespace lix
