// Runs the lix command as a separate process, as a user's shell would, and
// collects what it prints and its exit status.
#pragma once

#include <cstdio>
#include <string>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

namespace lixtest {

struct LixRun {
    int status = -1;
    std::string output;
};

struct LixRunOptions {
    // Standard error joins standard output; otherwise it is dropped.
    bool keepErrors = true;
    // Applies to standard output after the join (e.g. ">/dev/full").
    std::string redirect;
    // POSIX: the terminal's character set through LC_ALL; empty leaves it.
    std::string locale;
    // Windows: read the bytes as they are, carriage returns included.
    bool binary = false;
};

inline LixRun RunLixOnce(const std::string& arguments, const LixRunOptions& options) {
#if defined(_WIN32)
    const char* const nowhere = "NUL";
#else
    const char* const nowhere = "/dev/null";
#endif
    std::string command = std::string("\"") + LIX_TOOL_PATH + "\" " + arguments +
                          (options.keepErrors ? std::string(" 2>&1") : std::string(" 2>") + nowhere) + " " +
                          options.redirect;
#if defined(_WIN32)
    // cmd takes off the outer quotes of a command line that starts with one.
    FILE* pipe = _popen(("\"" + command + "\"").c_str(), options.binary ? "rb" : "r");
#else
    if (!options.locale.empty()) command = "LC_ALL=" + options.locale + " " + command;
    FILE* pipe = popen(command.c_str(), "r");
#endif
    LixRun run;
    if (pipe == nullptr) return run;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
#if defined(_WIN32)
    run.status = _pclose(pipe);
#else
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return run;
}

// Arguments are already quoted for the shell.
inline LixRun RunLix(const std::string& arguments, const LixRunOptions& options = {}) {
    LixRun run = RunLixOnce(arguments, options);
#if defined(_WIN32)
    // Under Wine, cmd now and then fails to start a program while other
    // processes start (the test shards run side by side) and says it cannot
    // recognise the command: that run never reached lix, so it is run again.
    if (run.output.find("Can't recognize") != std::string::npos) run = RunLixOnce(arguments, options);
#endif
    return run;
}

}  // namespace lixtest
