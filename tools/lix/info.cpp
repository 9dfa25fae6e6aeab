// lix info: the image records, the version block and the FunctionTable.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "json.h"
#include "module/entries.h"
#include "module/image_records.h"

namespace lixtool {
namespace {

// A NUL-padded fixed field as text.
std::string field(const char* data, std::size_t size) {
    const void* end = std::memchr(data, '\0', size);
    return std::string(data, end != nullptr ? static_cast<const char*>(end) - data : size);
}

std::string hex32(std::uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", value);
    return buffer;
}

struct VersionText {
    int word;
    const char* label;
    const char* text;
};

}  // namespace

int runInfo(const Options& options) {
    std::string error;
    std::unique_ptr<hostsim::Host> host = makeHost(options, error);
    if (host == nullptr) {
        std::fprintf(stderr, "lix: %s\n", error.c_str());
        return ExitFailure;
    }
    const lix::ImageInformation& image = *host->image();
    const lix::ModuleDescriptor& d = *image.moduleList[0];

    const hostsim::LoadedModule module = hostsim::loadModule(hostsim::defaultModulePath());
    alignas(8) unsigned char buffer[lix::VersionBlockBytes];
    module.qkvercn1(buffer);
    lix::VersionBlock block;
    std::memcpy(&block, buffer, sizeof block);
    const VersionText texts[] = {
        {0, "release code", block.releaseCode}, {1, "build tree", block.buildTree},
        {4, "base", block.base},                {5, "build text", block.buildText5},
        {6, "fnc", block.fnc},                  {7, "build text", block.buildText7},
        {9, "version", block.version},          {10, "separator", block.separator},
        {12, "hotfix field", block.hotfixField}, {13, "build text", block.buildText13},
        {14, "description field", block.descriptionField},
        {15, "build identifier", block.buildIdentifier}, {16, "build date", block.buildDateTime},
    };
    void** table = host->functionTable();

    if (options.json) {
        JsonWriter json;
        json.beginObject();
        json.key("image").beginObject()
            .key("tag").bytes(field(image.tag, sizeof image.tag))
            .key("identification").utf8(hex32(image.imageIdentification))
            .key("count").integer(image.count)
            .key("version").bytes(field(image.version, sizeof image.version))
            .key("release").bytes(field(image.release, sizeof image.release))
            .key("build_date").bytes(field(image.buildDate, sizeof image.buildDate))
            .key("notice").bytes(image.notice != nullptr ? image.notice : "")
            .key("level").bytes(field(image.level, sizeof image.level))
            .endObject();
        json.key("descriptor").beginObject()
            .key("header").utf8(hex32(d.header))
            .key("first_size").integer(d.firstSize)
            .key("second_size").integer(d.secondSize)
            .key("name").bytes(field(d.name, sizeof d.name))
            .key("entry_count").integer(d.entryCount)
            .key("identification_a").utf8(hex32(d.identificationA))
            .key("identification_b").utf8(hex32(d.identificationB))
            .key("last_word").integer(d.lastWord)
            .endObject();
        json.key("version_block").beginObject().key("build_time").unsignedInteger(block.buildTime);
        for (const VersionText& t : texts)
            json.key("word" + std::to_string(t.word)).bytes(t.text != nullptr ? t.text : "");
        json.endObject();
        json.key("slots").beginArray();
        for (int slot = 1; slot <= lix::FunctionTableSlots; ++slot)
            json.beginObject().key("slot").integer(slot).key("name").utf8(hostsim::Host::slotName(slot))
                .key("built").boolean(table[slot] != nullptr).endObject();
        json.endArray().endObject();
        std::printf("%s\n", json.str().c_str());
        return 0;
    }

    std::printf("image\n");
    std::printf("  tag               %s\n", field(image.tag, sizeof image.tag).c_str());
    std::printf("  identification    %s\n", hex32(image.imageIdentification).c_str());
    std::printf("  count             %u\n", image.count);
    std::printf("  version           %s\n", field(image.version, sizeof image.version).c_str());
    std::printf("  release           %s\n", field(image.release, sizeof image.release).c_str());
    std::printf("  build date        %s\n", field(image.buildDate, sizeof image.buildDate).c_str());
    std::printf("  level             %s\n", field(image.level, sizeof image.level).c_str());
    std::printf("  notice            %s\n", image.notice != nullptr ? image.notice : "");
    std::printf("module descriptor\n");
    std::printf("  name              %s\n", field(d.name, sizeof d.name).c_str());
    std::printf("  header            %s\n", hex32(d.header).c_str());
    std::printf("  sizes             %u %u\n", d.firstSize, d.secondSize);
    std::printf("  entry count       %u\n", d.entryCount);
    std::printf("  identification    %s %s\n", hex32(d.identificationA).c_str(),
                hex32(d.identificationB).c_str());
    std::printf("  last word         %u\n", d.lastWord);
    std::printf("version block\n");
    std::printf("  word  3 build time         %llu\n", static_cast<unsigned long long>(block.buildTime));
    for (const VersionText& t : texts)
        std::printf("  word %2d %-18s \"%s\"\n", t.word, t.label, t.text != nullptr ? t.text : "");
    std::printf("function table\n");
    for (int slot = 1; slot <= lix::FunctionTableSlots; ++slot)
        std::printf("  %2d %-22s %s\n", slot, hostsim::Host::slotName(slot),
                    table[slot] != nullptr ? "built" : "not built");
    return 0;
}

}  // namespace lixtool
