// Standard output with its failures kept: a full disk or a closed pipe is an
// error of the command, reported once, never a silent success.
#pragma once

#include <string>
#include <string_view>

namespace lixtool {

// Exit statuses: every call ended with StatusOk; a call ended otherwise, or
// lix could not do its work; the command line was wrong.
inline constexpr int ExitOk = 0;
inline constexpr int ExitFailure = 1;
inline constexpr int ExitUsage = 2;

// Writes to standard output; false once any write has failed.
bool writeOut(std::string_view text);
// Passes what was written on now.
void flushOut();
// Passes what was written on at once when standard output is a pipe or a
// terminal (someone may be waiting for it); a regular file keeps its buffer.
void flushIfWatched();
// Switches standard output to binary (Windows translates line ends otherwise).
void binaryOut();
// Flushes standard output. On failure prints "lix: cannot write the output: ..."
// on standard error and returns ExitFailure; otherwise returns status.
int finishOut(int status);

// One line on standard error: "lix: " and the text.
void complain(std::string_view text);
void warn(std::string_view text);  // "lix: warning: " and the text

}  // namespace lixtool
