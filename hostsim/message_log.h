// The substitute host's record of every message the module issued.
#pragma once

#include <cstdint>
#include <mutex>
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

// Calls from many threads add to one log; each call also keeps its own
// messages (Capture), so that a call's result lists only what it issued.
class MessageLog {
public:
    void add(IssuedMessage message);
    // The log as it stands. Only while no call can add to it: copy() otherwise.
    const std::vector<IssuedMessage>& all() const { return messages_; }
    std::vector<IssuedMessage> copy() const;
    void clear();
    std::size_t size() const;

    // While it lives, what the calling thread adds to the log is also kept
    // here: the messages of one call, whatever other threads issue meanwhile.
    // Captures nest; an outer one sees what its inner ones see.
    class Capture {
    public:
        explicit Capture(MessageLog& log);
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;
        std::vector<IssuedMessage>& messages() { return messages_; }

    private:
        friend class MessageLog;
        const MessageLog* log_;
        Capture* outer_;
        std::vector<IssuedMessage> messages_;
    };

private:
    mutable std::mutex lock_;
    std::vector<IssuedMessage> messages_;
};

}  // namespace hostsim
