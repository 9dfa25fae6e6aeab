// Runs the lix command as a separate process, as a user's shell would, and
// collects what it prints and its exit status.
#pragma once

#include <cstdio>
#include <string>

#if !defined(_WIN32)
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string_view>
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

#if !defined(_WIN32)
// lix with pipes at both ends, as a program that talks to it would start
// it: the test writes a line, waits for the answer, writes the next.
class LixPipe {
public:
    // Arguments are already quoted for the shell.
    explicit LixPipe(const std::string& arguments, const LixRunOptions& options = {}) {
        std::string command = std::string("\"") + LIX_TOOL_PATH + "\" " + arguments;
        if (!options.locale.empty()) command = "LC_ALL=" + options.locale + " " + command;
        if (!options.keepErrors) command += " 2>/dev/null";
        int toLix[2], fromLix[2];
        if (pipe(toLix) != 0) return;
        if (pipe(fromLix) != 0) {
            close(toLix[0]);
            close(toLix[1]);
            return;
        }
        // Writing to a lix that has ended must fail, not end the test.
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        savedPipeActionSet_ = sigaction(SIGPIPE, &ignore, &savedPipeAction_) == 0;
        child_ = fork();
        if (child_ == 0) {
            dup2(toLix[0], 0);
            dup2(fromLix[1], 1);
            if (options.keepErrors) dup2(fromLix[1], 2);
            close(toLix[0]);
            close(toLix[1]);
            close(fromLix[0]);
            close(fromLix[1]);
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(toLix[0]);
        close(fromLix[1]);
        input_ = toLix[1];
        output_ = fromLix[0];
        if (child_ < 0) closeInput();
    }
    ~LixPipe() {
        finish();
        if (savedPipeActionSet_) sigaction(SIGPIPE, &savedPipeAction_, nullptr);
    }
    LixPipe(const LixPipe&) = delete;
    LixPipe& operator=(const LixPipe&) = delete;

    bool started() const { return child_ > 0; }

    // False when lix no longer reads.
    bool send(std::string_view text) {
        while (!text.empty() && input_ >= 0) {
            const ssize_t n = write(input_, text.data(), text.size());
            if (n <= 0) return false;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
        return text.empty();
    }

    // The next line lix writes, without its line end; nullopt when none
    // comes within `seconds` or the output ends first.
    std::optional<std::string> readLine(int seconds = 60) {
        for (;;) {
            const std::size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                return line;
            }
            if (output_ < 0) return std::nullopt;
            pollfd ready{output_, POLLIN, 0};
            if (poll(&ready, 1, seconds * 1000) <= 0) return std::nullopt;
            char buffer[4096];
            const ssize_t n = read(output_, buffer, sizeof buffer);
            if (n <= 0) return std::nullopt;
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    void closeInput() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // Closes lix's input, then collects the rest of its output and its exit status.
    LixRun finish() {
        closeInput();
        LixRun run;
        run.output = std::move(pending_);
        pending_.clear();
        if (output_ >= 0) {
            char buffer[4096];
            for (ssize_t n; (n = read(output_, buffer, sizeof buffer)) > 0;)
                run.output.append(buffer, static_cast<std::size_t>(n));
            close(output_);
            output_ = -1;
        }
        if (child_ > 0) {
            int status = 0;
            if (waitpid(child_, &status, 0) == child_ && WIFEXITED(status)) run.status = WEXITSTATUS(status);
            child_ = -1;
        }
        return run;
    }

private:
    pid_t child_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string pending_;
    struct sigaction savedPipeAction_ {};
    bool savedPipeActionSet_ = false;
};
#endif

}  // namespace lixtest
