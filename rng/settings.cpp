/*
 * Reads and writes the host's named settings through its name-value service and interprets them
 * for the random-number side: text, doubles, integers, countdown limits and keyword lookups. Each
 * accessor asks tracing() once at its start and prints what it did through the host's line
 * printer. Statuses of not found and wrong type are expected and stay silent, while any other
 * failing status goes to failureReport. Integer settings stored as text are parsed by
 * ParseSettingInteger on read and written back as text by qknrlset, so either storage type works.
 */
#include "rng/settings.h"

#include "host/host_services.h"
#include "rng/stream_messages.h"

namespace lix::rng {

namespace {

constexpr std::int64_t TextSettingUnits = 100;  // room for 99 characters and a NUL
constexpr std::int64_t IntegerTextUnits = 24;   // "%lli" of any 64-bit value
constexpr std::int64_t NoUsableValue = -666;    // qknrlimit's default for its read
constexpr std::int64_t MissingLimitValue = 100; // taken when a limit setting is unreadable
constexpr double TwoTo53 = 9007199254740992.0;

// Units are counted only when no positive length is given; a null text counts as 0 units.
constexpr std::int64_t unitsOf(const char16_t* text, std::int64_t length) noexcept {
    if (length > 0) return length;
    std::int64_t n = 0;
    if (text != nullptr) {
        while (text[n] != 0) ++n;
    }
    return n;
}

bool notFound(std::uint32_t status) noexcept { return status == SettingStatus::NotFound; }
bool wrongType(std::uint32_t status) noexcept {
    return status == SettingStatus::WrongType || status == SettingStatus::WrongTypeToo;
}

// Whether accessors trace: the trace setting exists and lines can be printed.
bool tracing() noexcept {
    // Tracing needs both the trace setting to be defined and the host's message services to be
    // present.
    return host::settingDefined(SettingTrace, unitsOf(SettingTrace, 0)) &&
           host::messageServices() != nullptr;
}

// A host settings service failed with a status other than not found or
// wrong type: say so, then issue the status (and the print's own, if it failed).
void failureReport(const char16_t* service, const char16_t* name, std::int64_t length,
                   const char* accessor, std::uint32_t status) noexcept {
    const std::uint32_t printed =
        host::printLine(4, u"%s failed for %.*S in %hs", service, length, name, accessor);
    IssueStatus(status);
    if (printed != 0) IssueStatus(printed);
}

// Issues a message straight to the host; a failing issue is reported once.
template <typename... Inserts>
std::uint32_t issueDirect(CodedMessage message, Inserts... inserts) noexcept {
    const std::uint32_t status = host::issueCoded(message.severity, message.code, inserts...);
    if (status != 0) IssueStatus(status);
    return status;
}

// Simple upper-case mapping of the units the module maps itself: ASCII
// and, when the host offers no case service, Latin-1.
constexpr char16_t uppercaseByTable(char16_t unit) noexcept {
    if (unit >= u'a' && unit <= u'z') return static_cast<char16_t>(unit - 0x20);
    if (unit < 0x80) return unit;
    // These two lower-case Latin-1 letters have capitals outside Latin-1: the micro sign maps to
    // Greek capital Mu, and y with diaeresis maps to Y with diaeresis; 0xF7 below is the division
    // sign, which has no case.
    if (unit == 0xB5) return 0x039C;
    if (unit == 0xFF) return 0x0178;
    if (unit >= 0xE0 && unit <= 0xFE && unit != 0xF7) return static_cast<char16_t>(unit - 0x20);
    return unit;
}

char16_t uppercase(char16_t unit) noexcept {
    if (unit < 0x80) return uppercaseByTable(unit);
    char16_t upper = unit;
    // Only non-ASCII units reach the host's case service; the table is the fallback when the
    // service gives no mapping.
    if (host::uppercaseUnit(unit, &upper)) return upper;
    return uppercaseByTable(unit);
}

}  // namespace

bool ParseSettingInteger(const char16_t* text, std::int64_t length, std::int64_t* value) noexcept {
    std::int64_t i = 0;
    auto digit = [&](std::int64_t at) { return text[at] >= u'0' && text[at] <= u'9'; };
    while (i < length && text[i] == u' ') ++i;
    bool negative = false;
    if (i < length && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i >= length || !digit(i)) return false;
    double v = 0;
    for (; i < length && digit(i); ++i) {
        v = v * 10 + (text[i] - u'0');
        // Digits accumulate in a double. Past 2^53 a positive value saturates and returns at once,
        // even when other characters follow, while a negative one fails; "9007199254740993" gives
        // 2^53.
        if (v > TwoTo53) {
            if (negative) return false;
            *value = static_cast<std::int64_t>(TwoTo53);  // the rest is not looked at
            return true;
        }
    }
    // Only a point followed by zeros is accepted: "12.00" reads 12, while "12.5" stops at the 5
    // and fails the end check below.
    if (i < length && text[i] == u'.') {
        ++i;
        while (i < length && text[i] == u'0') ++i;
    }
    while (i < length && text[i] == u' ') ++i;
    if (i != length) return false;
    if (negative && v == TwoTo53) return false;
    *value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    return true;
}

std::int32_t qknrtget(const char16_t* name, std::int64_t length, char16_t* buffer,
                      std::int64_t capacity) noexcept {
    const bool trace = tracing();
    // With no room the buffer is left untouched; with room for one unit it receives only the NUL.
    if (capacity <= 0) return 0;
    buffer[0] = 0;
    if (capacity == 1 || name == nullptr) return 0;
    length = unitsOf(name, length);

    // Capacity counts UTF-16 units while the service counts bytes: a capacity of 100 leaves 99
    // units, or 198 bytes, keeping one unit for the NUL.
    const std::int64_t room = (capacity - 1) * 2;
    std::int64_t bytes = room;
    const std::uint32_t status =
        host::nameValueGet(name, length, SettingType::Text, buffer, &bytes);
    std::int32_t result = 0;
    if (status == SettingStatus::Ok) {
        // The reported byte count is clamped to the room, so the NUL lands inside the buffer
        // whatever the service returns.
        const std::int64_t units = (bytes < 0 ? 0 : bytes > room ? room : bytes) / 2;
        buffer[units] = 0;
        while (result < units && buffer[result] != 0) ++result;
    } else {
        buffer[0] = 0;
        if (!notFound(status) && !wrongType(status)) {
            failureReport(u"qkNameValueGet", name, length, "qknrtget", status);
            // Without tracing, an unexpected failure returns here; with tracing it falls through
            // to print the empty value.
            if (!trace) return 0;
        }
    }
    if (trace) host::printLine(1, u"%hs(%.*S)='%s'", "qknrtget", length, name, buffer);
    return result;
}

double qknrdget(const char16_t* name, std::int64_t length, double defaultValue) noexcept {
    const bool trace = tracing();
    if (name == nullptr) return defaultValue;
    length = unitsOf(name, length);

    double value = defaultValue;
    std::int64_t bytes = sizeof value;
    const std::uint32_t status =
        host::nameValueGet(name, length, SettingType::Double, &value, &bytes);
    if (status != SettingStatus::Ok) {
        // Reset so that a failed read returns defaultValue whatever the service left in value.
        value = defaultValue;
        if (!notFound(status) && !wrongType(status))
            failureReport(u"qkNameValueGet", name, length, "qknrdget", status);
    }
    if (trace) host::printLine(1, u"%hs(%.*S)=%20g", "qknrdget", length, name, value);
    return value;
}

std::int64_t qknrlget(const char16_t* name, std::int64_t length, std::int64_t defaultValue) noexcept {
    const bool trace = tracing();
    if (name == nullptr) return defaultValue;
    length = unitsOf(name, length);

    std::int64_t value = defaultValue;
    std::int64_t bytes = sizeof value;
    const std::uint32_t status =
        host::nameValueGet(name, length, SettingType::Integer, &value, &bytes);
    // A setting of text type is read as text instead; the parse gets the returned length, so it
    // stops at the first NUL in the text.
    if (wrongType(status)) {
        char16_t text[TextSettingUnits];
        const std::int32_t n = qknrtget(name, length, text, TextSettingUnits);
        if (!ParseSettingInteger(text, n, &value)) {
            value = defaultValue;
            issueDirect(SettingMessage::IntegerInvalid, std::int64_t{n}, text, length, name,
                        -static_cast<std::int64_t>(TwoTo53), static_cast<std::int64_t>(TwoTo53));
        }
    } else if (status != SettingStatus::Ok) {
        value = defaultValue;
        // Wrong type never reaches this branch, and not found stays silent, so both fall back to
        // defaultValue without a failure report.
        if (!notFound(status)) failureReport(u"qkNameValueGet", name, length, "qknrlget", status);
    }
    if (trace) host::printLine(1, u"%hs(%.*S)=%lli", "qknrlget", length, name, value);
    return value;
}

std::uint32_t qknrlset(const char16_t* name, std::int64_t length, std::int64_t value) noexcept {
    const bool trace = tracing();
    length = unitsOf(name, length);
    if (trace) host::printLine(1, u"%hs(%.*S)=%lli", "qknrlset", length, name, value);

    std::uint32_t status = host::nameValueSet(name, length, SettingType::Integer, &value, sizeof value);
    if (wrongType(status)) {
        // The setting holds text: write the number as text.
        char16_t text[IntegerTextUnits] = {};
        std::int64_t units = 0;
        // The formatted length is clamped to 0 to 23 units, so the text write never reaches past
        // the buffer; the write below passes units * 2 bytes and no NUL.
        host::formatText(u"%lli", text, IntegerTextUnits, &units, value);
        if (units < 0) units = 0;
        if (units > IntegerTextUnits - 1) units = IntegerTextUnits - 1;
        if (trace) {
            // When tracing, the wrong-type status from the integer write is issued before the text
            // form is shown.
            IssueStatus(status);
            host::printLine(1, u"%hs(%.*S)='%.*S'", "qknrlset", length, name, units, text);
        }
        status = host::nameValueSet(name, length, SettingType::Text, text, units * 2);
    }
    // Only the final write's status is judged; the earlier wrong-type status has been replaced.
    if (status != SettingStatus::Ok && !notFound(status))
        failureReport(u"qkNameValueSet", name, length, "qknrlset", status);
    return status;
}

std::uint32_t qknrtset(const char16_t* name, std::int64_t length, const char16_t* text,
                       std::int64_t textLength) noexcept {
    const bool trace = tracing();
    length = unitsOf(name, length);
    // A negative length becomes 0, and an empty text passes u"" so the service never receives a
    // null text.
    if (textLength < 0) textLength = 0;
    if (trace)
        host::printLine(1, u"%hs(%.*S)='%.*S'", "qknrtset", length, name, textLength,
                        textLength > 0 ? text : u"");
    const std::uint32_t status =
        host::nameValueSet(name, length, SettingType::Text, textLength > 0 ? text : u"", textLength * 2);
    if (status != SettingStatus::Ok && !notFound(status))
        failureReport(u"qkNameValueSet", name, length, "qknrtset", status);
    return status;
}

std::int64_t qknrlimit(const char16_t* name, std::int64_t length, std::int64_t defaultValue) noexcept {
    const bool trace = tracing();
    if (name == nullptr) {
        if (trace) host::printLine(1, u"%hs(%.*S)=%lli", "qknrlimit", 0, u"", defaultValue);
        return defaultValue;
    }
    length = unitsOf(name, length);

    std::int64_t v = defaultValue;
    // An absent setting keeps defaultValue, which is then written and returned, creating the
    // counter. With default 100, successive calls return 100, 99, ..., 0, then -1 every time
    // after.
    if (host::settingDefined(name, length)) {
        std::int64_t read = qknrlget(name, length, NoUsableValue);
        // -666 is the marker for a value that could not be read as an integer; the countdown then
        // resumes from 100.
        if (read == NoUsableValue) {
            if (trace)
                host::printLine(4,
                                u"qkNameValueGet failed for %.*S in %hs. The existing value may "
                                u"not be a QKChar string or KROLONG.",
                                length, name, "qknrlimit");
            read = MissingLimitValue;
        }
        // One less, stopping at -1 (written so that no value can overflow).
        v = read > 0 ? read - 1 : -1;
        // LimitReached is issued once, on the call that stores 0; later calls store -1 and stay
        // silent.
        if (v == 0) issueDirect(SettingMessage::LimitReached, length, name);
    }
    const std::uint32_t status = qknrlset(name, length, v);
    if (status != SettingStatus::Ok) IssueStatus(status);
    if (trace) host::printLine(1, u"%hs(%.*S)=%lli", "qknrlimit", length, name, v);
    return v;
}

std::int32_t qknrlook(const char16_t* name, std::int64_t length, std::int32_t defaultValue,
                      std::span<const KeywordValue> keywords) noexcept {
    const bool trace = tracing();
    char16_t text[TextSettingUnits] = {};
    std::int32_t n = 0;
    length = name != nullptr ? unitsOf(name, length) : 0;
    // Every return goes through finish, so the trace shows the result with the text read, which is
    // empty when name is null.
    auto finish = [&](std::int32_t result) {
        if (trace)
            host::printLine(1, u"%hs(%.*S)=%i '%.*S'", "qknrlook", length,
                            name != nullptr ? name : u"", result, n, text);
        return result;
    };
    if (name == nullptr) return finish(defaultValue);

    n = qknrtget(name, length, text, TextSettingUnits);
    while (n > 0 && text[n - 1] == u' ') --n;
    // Trailing blanks are dropped first, so an all-blank setting gives the default; leading blanks
    // are kept and make the keyword unknown.
    if (n == 0) return finish(defaultValue);
    // Only the setting's text is upper-cased, so keyword tables must hold upper-case keywords.
    for (std::int32_t i = 0; i < n; ++i) text[i] = uppercase(text[i]);

    for (const KeywordValue& entry : keywords) {
        // A null keyword ends the table early, so a list ends at either the span's end or a null
        // entry.
        if (entry.keyword == nullptr) break;
        const std::int64_t k = unitsOf(entry.keyword, 0);
        // A match needs the same length and the same units; "WARN" does not match "WARNING".
        bool same = k == n;
        for (std::int64_t i = 0; same && i < n; ++i) same = entry.keyword[i] == text[i];
        if (same) {
            if (trace)
                host::printLine(1, u"%hs(%.*S) '%.*S' == '%.*S' %i", "qknrlook", length, name, n,
                                text, k, entry.keyword, entry.value);
            return finish(entry.value);
        }
        if (trace)
            host::printLine(1, u"%hs(%.*S) '%.*S' != '%.*S' %i", "qknrlook", length, name, n, text,
                            k, entry.keyword, entry.value);
    }

    // An unknown keyword: report it and empty the setting so the default
    // applies from now on without a message each time.
    std::uint32_t issued = 0;
    // The report is skipped when the host has no message services, but the setting is still
    // emptied.
    if (host::messageServices() != nullptr)
        issued = host::issueCoded(SettingMessage::KeywordUnknown.severity,
                                  SettingMessage::KeywordUnknown.code, std::int64_t{n}, text,
                                  length, name);
    const std::uint32_t written = qknrtset(name, length, u"", 0);
    // Not found on the write is ignored; any other failing status is issued before a failure of
    // the message issue.
    if (written != SettingStatus::Ok && !notFound(written)) IssueStatus(written);
    if (issued != 0) IssueStatus(issued);
    return finish(defaultValue);
}

}  // namespace lix::rng
