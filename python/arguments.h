// Python values as host arguments: str in the session's encoding, bytes as
// they are, numbers as doubles, None as the MissingValue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/substitute_host.h"
#include "python/pybind.h"

namespace lixpy {

// One argument of a row: a text (its bytes), a number, or absent.
struct Cell {
    enum Kind : std::uint8_t { Text, Number, Absent } kind = Absent;
    double number = 0;
    const char* data = nullptr;
    std::size_t length = 0;
};

// One Python value as a cell. An unencodable character raises the codec's
// UnicodeEncodeError with the argument's name as attribute lix_argument;
// another type TypeError naming function and argument.
// A text's bytes stay valid while obj and `keep` live.
Cell toCell(py::handle obj, hostsim::Encoding encoding, py::object& keep, const std::string& function,
            const std::string& argument);

// The same as a hostsim value, which owns its bytes.
hostsim::Value toValue(py::handle obj, hostsim::Encoding encoding, const std::string& function,
                       const std::string& argument);

// Copies the texts of the cells into `bytes` and points the cells there, so
// they no longer need the Python objects.
void copyTexts(std::vector<Cell>& cells, std::string& bytes);

// The name an argument goes by in messages: its parameter name, else its number.
std::string argumentName(const std::vector<std::string>& names, std::size_t index);

}  // namespace lixpy
