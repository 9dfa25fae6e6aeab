// The lines lix eval evaluates, read one at a time as they arrive: the -f
// files in order, each line with its place ("calls.txt:92", "stdin:3").
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace lixtool {

struct InputLine {
    std::string where;  // the file (stdin for -) and the line number
    std::string text;   // without its line end (LF or CR LF)
};

class InputLines {
public:
    InputLines() = default;
    ~InputLines();
    InputLines(const InputLines&) = delete;
    InputLines& operator=(const InputLines&) = delete;

    // Opens every file before any line is read ("-" is standard input);
    // false with `error` set for the first one that cannot be opened.
    bool open(const std::vector<std::string>& files, std::string& error);

    // The next line that holds a call: blank lines and lines whose first
    // non-blank is '#' are skipped. False at the end of the input, or when a
    // file cannot be read on (then `error` says which).
    bool next(InputLine& line, std::string& error);

private:
    struct File {
        std::string name;  // as shown in a line's place
        std::FILE* stream;
        bool owned;  // closed at the end (not standard input)
        long lineNumber = 0;
    };
    // One line of the current file into `text`; false at its end.
    static bool readLine(std::FILE* stream, std::string& text);

    std::vector<File> files_;
    std::size_t current_ = 0;
};

}  // namespace lixtool
