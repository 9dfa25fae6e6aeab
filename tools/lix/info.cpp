// lix info: the image records, the version block and the FunctionTable.
#include <cstring>
#include <string>

#include "commands.h"
#include "json.h"
#include "module/entries.h"
#include "module/image_records.h"
#include "module/slot_table.h"
#include "numbers.h"

namespace lixtool {
namespace {

// A NUL-padded fixed field as text.
std::string field(const char* data, std::size_t size) {
    const void* end = std::memchr(data, '\0', size);
    return std::string(data, end != nullptr ? static_cast<const char*>(end) - data : size);
}

std::string hex32(std::uint32_t value) { return formatHex32(value); }

std::string pad(std::string text, std::size_t width) {
    if (text.size() < width) text.resize(width, ' ');
    return text;
}

struct VersionText {
    int word;
    const char* label;
    const char* text;
};

}  // namespace

int runInfo(const Options& options) {
    std::string error;
    std::unique_ptr<BoundHost> bound = makeHost(options, error);
    if (bound == nullptr) {
        complain(error);
        return ExitFailure;
    }
    const std::string path = modulePath(error);
    const lix::ImageInformation& image = *bound->host().image();
    const lix::ModuleDescriptor& d = *image.moduleList[0];

    const hostsim::LoadedModule module = hostsim::loadModule(path);
    alignas(8) unsigned char buffer[lix::VersionBlockBytes];
    module.qkvercn1(buffer);
    lix::VersionBlock block;
    std::memcpy(&block, buffer, sizeof block);
    // clang-format off
    const VersionText texts[] = {
        {0, "release code", block.releaseCode}, {1, "build tree", block.buildTree},
        {4, "base", block.base},                {5, "build text", block.baseBuildText},
        {6, "fnc", block.fnc},                  {7, "build text", block.fncBuildText},
        {9, "version", block.version},          {10, "separator", block.separator},
        {12, "hotfix field", block.hotfixField}, {13, "build text", block.versionBuildText},
        {14, "description field", block.descriptionField},
        {15, "build identifier", block.buildIdentifier}, {16, "build date", block.buildDateTime},
    };
    // clang-format on
    void** table = bound->host().functionTable();

    if (options.json) {
        JsonWriter json;
        // clang-format off
        json.beginObject();
        json.key("module").utf8(path);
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
            json.key("word" + formatSigned(t.word)).bytes(t.text != nullptr ? t.text : "");
        json.endObject();
        json.key("slots").beginArray();
        for (const lix::SlotRow& row : lix::SlotTable)
            json.beginObject().key("slot").integer(row.slot).key("name").utf8(row.name)
                .key("built").boolean(table[row.slot] != nullptr).endObject();
        json.endArray().endObject();
        // clang-format on
        writeOut(json.str() + "\n");
        return finishOut(ExitOk);
    }

    auto line = [](const std::string& label, const std::string& value) {
        return "  " + pad(label, 18) + value + "\n";
    };
    std::string out = "module              " + path + "\n";
    out += "image\n";
    out += line("tag", field(image.tag, sizeof image.tag));
    out += line("identification", hex32(image.imageIdentification));
    out += line("count", formatUnsigned(image.count));
    out += line("version", field(image.version, sizeof image.version));
    out += line("release", field(image.release, sizeof image.release));
    out += line("build date", field(image.buildDate, sizeof image.buildDate));
    out += line("level", field(image.level, sizeof image.level));
    out += line("notice", image.notice != nullptr ? image.notice : "");
    out += "module descriptor\n";
    out += line("name", field(d.name, sizeof d.name));
    out += line("header", hex32(d.header));
    out += line("sizes", formatUnsigned(d.firstSize) + " " + formatUnsigned(d.secondSize));
    out += line("entry count", formatUnsigned(d.entryCount));
    out += line("identification", hex32(d.identificationA) + " " + hex32(d.identificationB));
    out += line("last word", formatUnsigned(d.lastWord));
    out += "version block\n";
    out += "  word  3 " + pad("build time", 19) + formatUnsigned(block.buildTime) + "\n";
    for (const VersionText& t : texts) {
        const std::string word = formatSigned(t.word);
        out += "  word " + pad(std::string(2 - word.size(), ' ') + word, 3) + pad(t.label, 19) + "\"" +
               (t.text != nullptr ? t.text : "") + "\"\n";
    }
    out += "function table\n";
    for (const lix::SlotRow& row : lix::SlotTable) {
        const std::string number = formatSigned(row.slot);
        out += "  " + std::string(2 - number.size(), ' ') + number + " " + pad(row.name, 23) +
               (table[row.slot] != nullptr ? "built" : "not built") + "\n";
    }
    writeOut(out);
    return finishOut(ExitOk);
}

}  // namespace lixtool
