// lix: loads the module through the operating system's loader, hands it the
// substitute host and evaluates calls; draws from the module's random
// streams; prints the function reference.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <string>

#include "commands.h"
#include "options.h"
#include "output.h"
#include "suggest.h"

namespace {

// Text shown by lix --help above the command list.
constexpr char About[] =
    "lix calls the lixbotra module's string functions through a substitute host,\n"
    "draws from its random-number streams, and prints the function reference.";

// Printed on its own when lix is run with no arguments at all.
constexpr char Usage[] =
    "usage: lix eval [OPTIONS] EXPR...    evaluate calls, e.g. lix eval \"COMPLEV('kitten', 'sitting')\"\n"
    "       lix rng METHOD [OPTIONS]      draw from a random stream (lix rng --list)\n"
    "       lix match QUERIES CHOICES     best matches by COMPLEV or COMPGED, e.g. lix match -k 3 names.txt ref.txt\n"
    "       lix info [--json]             the module's image records and function table\n"
    "       lix help [NAME]               the function reference\n"
    "       lix COMMAND --help            a command's options; lix --version\n";

// Shared footer of lix --help. It lists the exit statuses and environment variables that the run
// functions and loader honour.
constexpr char Footer[] =
    "\nExit status: 0 when every call ended with StatusOk; 1 when a call ended otherwise (every\n"
    "expression is still evaluated and printed), lix rng drew from another method or seed than asked,\n"
    "or lix could not load the module or write its output; 2 for a usage error, or when a line of a -f\n"
    "file is not a call (it is reported with its line number and the other lines are evaluated).\n"
    "Environment: LIXBOTRA_MODULE, a module to load in place of the installed one; LC_ALL, LC_CTYPE or\n"
    "LANG, the terminal's character set (UTF-8 unless they name ISO-8859-1 or -15).\n";

// Footer of lix eval --help, describing the expression syntax.
constexpr char EvalFooter[] =
    "\nExpressions: NAME(argument, ...) with 'text' (a quote doubled inside), 'hex'x for bytes, numbers,\n"
    "and . for a missing value; a prefix @SITE reuses the call site SITE, e.g. @s COUNTC('abc', 'a').\n"
    "In a Latin-1 session the terminal's UTF-8 is converted to Latin-1 and back. -f lines are evaluated\n"
    "as they arrive; each answer is written at once when the output is a pipe or a terminal.\n";

// Footer of lix match --help, describing the output columns and ordering.
constexpr char MatchFooter[] =
    "\nEvery line is a text, a blank one too. Each kept pair is printed as QUERY-LINE, CHOICE-LINE, SCORE,\n"
    "QUERY and CHOICE, tab-separated (--json: one object a pair), the queries in order, each query's best\n"
    "first. The score is COMPLEV(query, choice, ...) or COMPGED(query, choice, ...) with the cutoff and\n"
    "modifier lists given; --set OSENV.KRO_SIMD_LEVEL=LEVEL caps the vector level as it caps the module's.\n";

// CLI11 starts its messages with a capital; lix's one-line errors do not.
std::string sentence(std::string text) {
    // Lowers the first letter only when the second is not also upper case. For example, "Could not
    // convert" becomes "could not convert", while "EXPR is required" keeps its capital as an
    // acronym. An empty text is returned as it is.
    if (!text.empty() && std::isupper(static_cast<unsigned char>(text[0])) &&
        (text.size() < 2 || !std::isupper(static_cast<unsigned char>(text[1]))))
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

}  // namespace

// Checks the first word, parses with CLI11, then hands the filled Options and requests to exactly
// one run function, whose return value is the exit status.
int main(int argc, char** argv) {
    using namespace lixtool;
    // A bare "lix" gets the short usage and the usage status before any CLI11 setup.
    if (argc < 2) {
        std::fputs(Usage, stderr);
        return ExitUsage;
    }
    Options options;
    RngRequest rng;
    MatchRequest match;
    std::string topic;

    CLI::App app{About, "lix"};
    // LIX_PROJECT_VERSION is a macro that must be defined when this file is compiled.
    // String-literal concatenation makes "lix <version>".
    app.set_version_flag("--version", "lix " LIX_PROJECT_VERSION);
    // Exactly one command must be given, so after a successful parse exactly one subcommand below
    // reports parsed().
    app.require_subcommand(1);
    app.footer(Footer);
    app.get_formatter()->column_width(32);

    // All commands write into the same options object. Only the parsed command's run function
    // reads it.
    CLI::App* eval = app.add_subcommand("eval", "evaluate each expression as one call, all in one host session");
    eval->add_option("EXPR", options.expressions, "a call, e.g. \"COMPGED('abc', 'acb')\"");
    eval->add_option("-f,--file", options.files, "read one expression a line from FILE (- for standard input)")
        ->type_name("FILE")
        ->allow_extra_args(false);
    addInputEncoding(*eval, options, "the -f files' character set");
    eval->add_flag("--bail", options.bail,
                   "stop at the first -f line that is not a call (else it is reported, the rest evaluated)");
    eval->add_flag("--json", options.json, "one JSON object a call: status, result, marks, messages");
    addCallOptions(*eval, options);
    addHostOptions(*eval, options);
    eval->footer(EvalFooter);

    CLI::App* info = app.add_subcommand("info", "the module's image records, version block and function table");
    info->add_flag("--json", options.json, "the same as one JSON object");
    addHostOptions(*info, options);

    CLI::App* draw = app.add_subcommand("rng", "draw from a fresh random stream of the module");
    addRngOptions(*draw, rng);
    addHostOptions(*draw, options);

    CLI::App* matching = app.add_subcommand(
        "match", "score every query line against every choice line as COMPLEV or COMPGED; keep the best");
    addMatchOptions(*matching, match);
    addInputEncoding(*matching, options, "the files' character set");
    addHostOptions(*matching, options);
    matching->footer(MatchFooter);

    CLI::App* help = app.add_subcommand("help", "list the functions and methods, or print one entry");
    help->add_option("NAME", topic, "a function, a method or alias, methods, or a command");

    // A first word that names no command is said so plainly.
    const std::vector<std::string> commands{"eval", "info", "rng", "match", "help"};
    // Words starting with '-' (such as --help or --version) are left to CLI11. Any other first
    // word must be a command name, otherwise the user gets a suggestion from didYouMean instead of
    // CLI11's generic error.
    if (const std::string first = argv[1]; !first.empty() && first[0] != '-' &&
                                           std::find(commands.begin(), commands.end(), first) == commands.end()) {
        complain("no command " + first + didYouMean(first, commands) + " (lix --help lists them)");
        return ExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Builds the command path from the subcommands parsed so far. For example, an error in
        // match options yields "(lix match --help shows the usage)".
        std::string command = "lix";
        for (const CLI::App* sub : app.get_subcommands()) command += " " + sub->get_name();
        complain(sentence(e.what()) + " (" + command + " --help shows the usage)");
        return ExitUsage;
    }

    if (eval->parsed()) return runEval(options);
    if (info->parsed()) return runInfo(options);
    if (draw->parsed()) return runRng(options, rng);
    if (matching->parsed()) return runMatch(options, match);
    // require_subcommand(1) leaves help as the only command not tested above.
    return runHelp(topic, options, app);
}
