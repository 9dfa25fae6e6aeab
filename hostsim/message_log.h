// The substitute host's record of every message the module issued.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace hostsim {

// One insert as the host received it: an integer, a double or a text
// (8-bit texts kept as bytes; UTF-16 texts converted to UTF-8).
using Insert = std::variant<std::int64_t, double, std::string>;

struct IssuedMessage {
    enum class Kind {
        Catalog,      // catalog 744 message through the issue-message HostCall
        Coded,        // 32-bit coded message through MessageServices issue
        Diagnostic,   // formatted diagnostic (module 39, entry 0x59)
        Line,         // a line printed through MessageServices print line
    };
    Kind kind = Kind::Catalog;
    std::int64_t catalog = 0;   // 744 for Catalog
    std::int64_t number = 0;    // catalog number, or the code for Coded
    std::int64_t severity = 0;  // Coded: 0-4; Line: the print level
    std::vector<Insert> inserts;
    std::string text;           // rendered with the host's own wording
};

class MessageLog {
public:
    void add(IssuedMessage message) { messages_.push_back(std::move(message)); }
    const std::vector<IssuedMessage>& all() const { return messages_; }
    void clear() { messages_.clear(); }
    std::size_t size() const { return messages_.size(); }

private:
    std::vector<IssuedMessage> messages_;
};

}  // namespace hostsim
