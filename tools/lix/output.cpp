#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace lixtool {
namespace {

int firstError = 0;  // errno of the first failed write
bool failed = false;

void fail() {
    if (!failed) firstError = errno;
    failed = true;
}

bool outputIsRegularFile() {
#if defined(_WIN32)
    return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)))) == FILE_TYPE_DISK;
#else
    struct stat status {};
    return fstat(fileno(stdout), &status) == 0 && S_ISREG(status.st_mode);
#endif
}

}  // namespace

bool writeOut(std::string_view text) {
    if (failed) return false;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) fail();
    return !failed;
}

void flushOut() {
    if (failed) return;
    errno = 0;
    if (std::fflush(stdout) != 0) fail();
}

void flushIfWatched() {
    static const bool regularFile = outputIsRegularFile();
    if (!regularFile) flushOut();
}

void binaryOut() {
#if defined(_WIN32)
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

int finishOut(int status) {
    errno = 0;
    if (!failed && (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)) fail();
    if (!failed) return status;
    const std::string why = firstError != 0 ? std::strerror(firstError) : "write error";
    complain("cannot write the output: " + why);
    return ExitFailure;
}

void complain(std::string_view text) {
    std::string line = "lix: ";
    line.append(text);
    line.push_back('\n');
    std::fputs(line.c_str(), stderr);
    // Some C runtimes buffer a redirected stderr: the complaint goes out now,
    // between the answers before and after it.
    std::fflush(stderr);
}

void warn(std::string_view text) { complain("warning: " + std::string(text)); }

}  // namespace lixtool
