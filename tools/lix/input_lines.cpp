#include "input_lines.h"

#include "numbers.h"

namespace lixtool {

InputLines::~InputLines() {
    for (File& f : files_)
        if (f.owned && f.stream != nullptr) std::fclose(f.stream);
}

bool InputLines::open(const std::vector<std::string>& files, std::string& error) {
    for (const std::string& name : files) {
        if (name == "-") {
            files_.push_back({"stdin", stdin, false});
            continue;
        }
        std::FILE* stream = std::fopen(name.c_str(), "rb");
        if (stream == nullptr) {
            error = "cannot read " + name;
            return false;
        }
        files_.push_back({name, stream, true});
    }
    return true;
}

// Byte by byte through the stream's buffer: a line is taken as soon as its
// end has arrived, never waiting for more input (a pipe is answered line
// by line), and every byte is kept, NUL included.
bool InputLines::readLine(std::FILE* stream, std::string& text) {
    text.clear();
    int c = 0;
    while ((c = std::getc(stream)) != EOF && c != '\n') text.push_back(static_cast<char>(c));
    if (c == EOF && text.empty()) return false;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return true;
}

bool InputLines::next(InputLine& line, std::string& error) {
    for (; current_ < files_.size(); ++current_) {
        File& f = files_[current_];
        while (readLine(f.stream, line.text)) {
            ++f.lineNumber;
            const std::size_t first = line.text.find_first_not_of(" \t");
            if (first == std::string::npos || line.text[first] == '#') continue;
            line.where = f.name + ":" + formatSigned(f.lineNumber);
            return true;
        }
        if (std::ferror(f.stream) != 0) {
            error = "cannot read " + (f.owned ? f.name : std::string("standard input")) + " beyond line " +
                    formatSigned(f.lineNumber);
            ++current_;
            return false;
        }
    }
    return false;
}

}  // namespace lixtool
