/*
 * Decides whether a stream message is shown and at what severity. Each call reads the severity and
 * messages settings afresh and counts every shown message against a note limit or an error limit,
 * both kept in settings.
 */
#include "rng/stream_messages.h"

#include "rng/settings.h"

namespace lix::rng {

namespace {

// Severity at which informational messages are counted.
constexpr KeywordValue SeverityKeywords[] = {
    {u"ERROR", 4}, {u"ERRORS", 4}, {u"WARN", 3},  {u"WARNING", 3}, {u"WARNINGS", 3},
    {u"NOTE", 2},  {u"NOTES", 2},  {u"YES", 2},   {u"INFO", 1},    {u"ALL", 0},
};

// Lowest severity shown.
constexpr KeywordValue MessagesKeywords[] = {
    {u"NO", 9},      {u"NONE", 9},     {u"ERROR", 4}, {u"ERRORS", 4},
    {u"WARN", 3},    {u"WARNING", 3},  {u"WARNINGS", 3}, {u"NOTE", 2},
    {u"NOTES", 2},   {u"YES", 2},      {u"INFO", 1},  {u"ALL", 0},
};

constexpr std::int32_t DefaultThreshold = SeverityError;
constexpr std::int64_t DefaultLimit = 100;

template <std::size_t N>
constexpr std::int64_t nameUnits(const char16_t (&)[N]) noexcept {
    return static_cast<std::int64_t>(N - 1);
}

}  // namespace

std::int32_t StreamMessageSeverity(std::int32_t severity) noexcept {
    // Information messages may be raised by the severity setting: with it set to WARN, a
    // severity-1 message is treated as 3 and, if it passes the threshold, counts against the error
    // limit.
    if (severity < SeverityNote)
        severity = qknrlook(SettingSeverity, nameUnits(SettingSeverity), severity, SeverityKeywords);
    const std::int32_t threshold =
        qknrlook(SettingMessages, nameUnits(SettingMessages), DefaultThreshold, MessagesKeywords);
    // Rejected messages consume no limit. By default the threshold is 4, so only errors pass, and
    // "NO" gives 9, above every severity.
    if (severity < threshold) return -1;
    if (severity <= SeverityNote) {
        if (qknrlimit(SettingNoteLimit, nameUnits(SettingNoteLimit), DefaultLimit) < 0) return -1;
        return SeverityNote;
    }
    if (qknrlimit(SettingErrorLimit, nameUnits(SettingErrorLimit), DefaultLimit) < 0) return -1;
    return severity;
}

void IssueStatus(std::uint32_t status) noexcept { host::issueCoded(SeverityError, status); }

}  // namespace lix::rng
