#include "session/startup_option.h"

#include "host/host.h"
#include "host/records.h"

namespace lix {

namespace {
// The text of option 4163 is read into a buffer of this room.
constexpr std::int64_t OptionTextRoom = 1024;
constexpr std::uint8_t Blank = CharClass::Blank;
}  // namespace

std::int32_t FindStartupOptionValue(const char* name) noexcept {
    RootRecord* root = host::rootRecord();
    if (root == nullptr) return 0;

    // One byte more than the room given, so the terminating zero always fits.
    char text[OptionTextRoom + 1];
    std::int64_t length = OptionTextRoom;
    // Option 4163 is the host's start-up option text; its context is the host's own.
    const std::int64_t status = host::optionText(
        OptionStartupText, text, &length, static_cast<CallContext*>(root->ownerContext));
    if (status != 0 || length <= 0) return 0;
    if (length > OptionTextRoom) length = OptionTextRoom;
    text[length] = '\0';

    const std::uint8_t* upper = host::uppercaseMap();
    const std::uint8_t* classes = host::charClassTable();
    auto byte = [](const char* p) { return static_cast<std::uint8_t>(*p); };

    if (*name == '-') {
        ++name;
        while (*name == ' ') ++name;
    }

    std::int32_t result = 0;
    const char* p = text;
    const char* end = text + length;
    while (p < end) {
        while (p < end && (classes[byte(p)] & Blank) != 0) ++p;
        if (p >= end) break;

        // Compare the name with the token through the UppercaseMap; a "*" in
        // the token ends the name there.
        const char* n = name;
        while (*n != '\0' && *n != ' ' && p < end && upper[byte(n)] == upper[byte(p)]) {
            ++n;
            ++p;
        }
        bool nameEnded = *n == '\0' || *n == ' ';
        if (!nameEnded && p < end && *p == '*') {
            ++p;
            nameEnded = true;
        }
        const bool wordGoesOn =
            p < end && ((classes[byte(p)] & CharClass::LetterOrDigit) != 0 || *p == '_');
        if (nameEnded && !wordGoesOn) {
            result = 1;
            // A "=" right after the name or later in the same token gives the value.
            const char* q = p;
            while (q < end && *q != '=' && (classes[byte(q)] & Blank) == 0) ++q;
            if (q < end && *q == '=') {
                ++q;
                std::int64_t used = 0;
                std::int64_t value = 0;
                if (host::parseInteger(q, end - q, &used, &value) == 0)
                    result = static_cast<std::int32_t>(value);
            }
        }
        while (p < end && (classes[byte(p)] & Blank) == 0) ++p;
    }

    if (result != 0) {
        // The host is told that a start-up option it holds was found and
        // used: the inner report, bracketed by the outer call's two phases.
        host::optionFoundOuter(-1);
        host::optionFoundInner();
        host::optionFoundOuter(0);
    }
    return result;
}

}  // namespace lix
