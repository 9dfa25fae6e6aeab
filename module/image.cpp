// ImageInformation, ModuleDescriptor and VersionBlock of this image.
#include "module/image_records.h"

#include "module/build_stamp.h"
#include "module/function_table.h"

namespace lix {
namespace {

constexpr std::uint32_t ImageIdentification = 0x4C584254;  // "LXBT"
constexpr std::uint32_t IdentificationA = 0x000A0001;
constexpr std::uint32_t IdentificationB = 0x00000001;

// The host reaches BuildFunctionTable through instanceEntry; every field sits at the offset
// checked in image_records.h.
constexpr ModuleDescriptor descriptor{
    .header = 0xFFFF0000u,
    .firstSize = 1024,
    .secondSize = 1024,
    .name = "lixbotra",
    .instanceEntry = &BuildFunctionTable,
    .entryCount = 1,
    .identificationA = IdentificationA,
    .identificationB = IdentificationB,
    .lastWord = 15,
};

constexpr char notice[] =
    "lixbotra string and random-number module. Copyright (c) 2026 the lixbotra developers.";

// moduleList points at the record's own storage, which holds one descriptor followed by a null, so
// the image and its module list are one static object.
constexpr ImageInformation image{
    .tag = "KRO_Image_Information=",
    .imageIdentification = ImageIdentification,
    .count = 8,
    .version = LIX_VERSION_TEXT,
    .release = LIX_RELEASE_TEXT,
    .buildDate = LIX_BUILD_DATE_TEXT,
    .moduleList = image.moduleListStorage,
    .notice = notice,
    .level = LIX_LEVEL_TEXT,
    .moduleListStorage = {&descriptor, nullptr},
};

// The version texts live in writable static storage so that a later tool can
// patch the two fixed-width fields in place.
char releaseCode[] = LIX_RELEASE_TEXT;
char buildTree[] = "lixbotra/" LIX_VERSION_TEXT;
// Each empty text gets its own writable array, so no two VersionBlock words share storage and a
// patch to one text cannot change another.
char emptyText2[] = "";
char baseText[] = "base";
char baseBuildText[] = "bGl4Ym90cmEtYmFzZQ==";
char fncText[] = "fnc";
char fncBuildText[] = "bGl4Ym90cmEtZm5j";
char emptyText8[] = "";
char versionText[] = "version";
char separatorText[] = "::";
char emptyText11[] = "";
// The key is followed by blanks that make up exactly PatchFieldLength characters, the room a later
// patch may fill in place.
char hotfixField[] = "KRO_VERSION_HOTFIX_NUMBER=                                       ";
char versionBuildText[] = "bGl4Ym90cmEtdmVyc2lvbg==";
char descriptionField[] = "VERCON_IMAGE_DESCRIPTION=                                        ";
char buildIdentifier[] = LIX_BUILD_IDENTIFIER;
char buildDateTime[] = LIX_BUILD_DATE_TIME_TEXT;

static_assert(sizeof(hotfixField) == PatchFieldLength + 1);
static_assert(sizeof(descriptionField) == PatchFieldLength + 1);

// constinit makes the block constant-initialized, so qkvercn1 can copy it before any dynamic
// initialization in this image has run.
constinit const VersionBlock block{
    .releaseCode = releaseCode,
    .buildTree = buildTree,
    .empty2 = emptyText2,
    .buildTime = LIX_BUILD_TIME,
    .base = baseText,
    .baseBuildText = baseBuildText,
    .fnc = fncText,
    .fncBuildText = fncBuildText,
    .empty8 = emptyText8,
    .version = versionText,
    .separator = separatorText,
    .empty11 = emptyText11,
    .hotfixField = hotfixField,
    .versionBuildText = versionBuildText,
    .descriptionField = descriptionField,
    .buildIdentifier = buildIdentifier,
    .buildDateTime = buildDateTime,
    .zero = {},
};

}  // namespace

// Both functions return addresses of static records that live as long as the image, so callers
// must not free them.
const ImageInformation* ImageInformationRecord() noexcept { return &image; }
const VersionBlock* VersionBlockRecord() noexcept { return &block; }

}  // namespace lix
