// lix help: the function reference carried inside lix, the method list, and
// the commands' own help.
#include <CLI/CLI.hpp>
#include <cctype>

#include "commands.h"
#include "method_list.h"
#include "reference.h"
#include "suggest.h"

namespace lixtool {

extern const unsigned char ReferenceText[];
extern const std::size_t ReferenceTextSize;

namespace {

// The reference lix was built with (docs/functions.md).
std::string_view referenceText() {
    return std::string_view(reinterpret_cast<const char*>(ReferenceText), ReferenceTextSize);
}

constexpr char Footer[] =
    "\nlix help NAME prints an entry (names are case-blind); lix help methods lists the methods with\n"
    "their aliases; lix help eval, info, rng or match shows a command's options.\n";

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The method an alias selects, by the module's own selection.
std::optional<MethodInfo> methodOfAlias(const Options& options, std::string_view name) {
    InProcessHost in(options);
    for (MethodInfo& m : describeMethods())
        for (const std::string& alias : m.aliases)
            if (alias == upper(name)) return m;
    return std::nullopt;
}

}  // namespace

int runHelp(const std::string& topic, const Options& options, const CLI::App& lix) {
    const std::vector<ReferenceEntry> entries = parseReference(referenceText());
    if (topic.empty()) {
        writeOut(referenceList(entries) + Footer);
        return finishOut(ExitOk);
    }
    const std::string name = upper(topic);
    if (name == "METHODS") {
        InProcessHost in(options);
        writeOut(methodTable(describeMethods()));
        return finishOut(ExitOk);
    }
    for (const CLI::App* command : lix.get_subcommands([](const CLI::App*) { return true; })) {
        if (upper(command->get_name()) == name) {
            writeOut(command->help("lix"));
            return finishOut(ExitOk);
        }
    }
    if (const std::optional<ReferenceEntry> entry = findEntry(entries, topic)) {
        writeOut(std::string(entry->text) + "\n");
        return finishOut(ExitOk);
    }
    if (const std::optional<MethodInfo> method = methodOfAlias(options, topic)) {
        std::string out = name + " selects " + method->name + ".\n\n";
        if (const std::optional<ReferenceEntry> entry = findEntry(entries, method->name))
            out += std::string(entry->text) + "\n";
        writeOut(out);
        return finishOut(ExitOk);
    }
    std::vector<std::string> names;
    for (const ReferenceEntry& e : entries) names.push_back(e.name);
    for (std::string_view alias : methodNames()) names.emplace_back(alias);
    for (const char* command : {"eval", "info", "rng", "match", "help", "methods"}) names.emplace_back(command);
    complain("no entry " + topic + " in the reference" + didYouMean(topic, names) + " (lix help lists them)");
    return ExitUsage;
}

}  // namespace lixtool
