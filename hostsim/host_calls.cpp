// The HostCall services, by (module, entry), with exactly the signatures the
// module calls them with. Each finds its host through currentHost(), and any
// number of threads may be in them at once.
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostsim/catalog.h"
#include "hostsim/host_impl.h"
#include "hostsim/number_format.h"
#include "hostsim/utf8.h"

namespace hostsim {
namespace {

thread_local Host::Impl* current = nullptr;
thread_local CallFrame frame;
std::atomic<Host::Impl*> fallback{nullptr};

constexpr char ShortHostText[] = "LIXHOST";
constexpr char YearCutoffName[] = "YEARCUTOFF";
constexpr std::int64_t OptionUnknown = 1;
constexpr std::int64_t OptionFailed = 2;

Host::Impl& host() { return *currentHost(); }

// ------------------------------------------------------------- module 39

std::int64_t issueMessage(std::int64_t catalog, std::int64_t number, ...) {
    va_list args;
    va_start(args, number);
    IssuedMessage message = readCatalogMessage(catalog, number, args, host().config.encoding == Encoding::Utf8);
    va_end(args);
    host().log.add(std::move(message));
    return 0;
}

std::int64_t formatNumber(lix::NumberFormatRequest* request) {
    const int width = request->width < 1 ? 1 : (request->width > 32 ? 32 : request->width);
    const double value = request->value != nullptr ? *request->value : 0.0;
    const std::string text = formatBest(value, width);
    std::memcpy(request->buffer, text.data(), text.size());
    request->width = static_cast<std::int32_t>(text.size());
    return 0;
}

std::int64_t formattedDiagnostic(const char* format, ...) {
    va_list args;
    va_start(args, format);
    IssuedMessage message = readDiagnostic(format, args, host().config.encoding == Encoding::Utf8);
    va_end(args);
    host().log.add(std::move(message));
    return 0;
}

void fatalError(std::int64_t code, std::int64_t) {
    if (frame.jumpPoint != nullptr) {
        frame.fatalCode = code;
        HOSTSIM_JUMP(*frame.jumpPoint);
    }
    // No call in progress to return to: the host ends the run cleanly.
    std::fprintf(stderr, "hostsim: fatal error %lld outside a guarded call\n",
                 static_cast<long long>(code));
    std::exit(70);
}

std::int64_t optionText(std::int64_t, std::int64_t option, std::int64_t, std::int64_t, std::int64_t,
                        char** text, std::int64_t* length, std::int64_t, lix::CallContext*) {
    Host::Impl& h = host();
    if (const std::int64_t failure = h.optionTextFailure.load(); failure != 0) return failure;
    std::lock_guard<std::mutex> hold(h.optionsLock);
    const std::string* value = nullptr;
    if (option == lix::OptionStartupText) value = &h.config.startupOptions;
    if (option == lix::OptionDefaultNaming) value = &h.config.defaultNaming;
    if (value == nullptr || text == nullptr || length == nullptr) return OptionUnknown;
    std::int64_t n = static_cast<std::int64_t>(value->size());
    if (n > *length) n = *length > 0 ? *length : 0;
    if (n > 0) std::memcpy(*text, value->data(), static_cast<std::size_t>(n));
    *length = n;
    return 0;
}

std::int64_t reportOptionStatus(std::int64_t, std::int64_t status) {
    Host::Impl& h = host();
    std::lock_guard<std::mutex> hold(h.statusesLock);
    h.reportedStatuses.push_back(status);
    return 0;
}

std::int64_t namedNumericOption(const char* name, std::int64_t nameLength, std::int64_t,
                                std::int64_t, std::int64_t, void* value, std::int64_t,
                                lix::CallContext*) {
    Host::Impl& h = host();
    if (h.failNamedOption) return OptionFailed;
    const std::size_t n = sizeof YearCutoffName - 1;
    if (name == nullptr || value == nullptr || nameLength != static_cast<std::int64_t>(n) ||
        std::memcmp(name, YearCutoffName, n) != 0)
        return OptionUnknown;
    std::memcpy(value, &h.config.yearCutoff, sizeof(double));
    return 0;
}

std::int64_t fillShortText(char* field8) {
    std::memset(field8, ' ', 8);
    std::memcpy(field8, ShortHostText, sizeof ShortHostText - 1);
    return 0;
}

std::int64_t optionFoundOuter(std::int64_t, std::int64_t phase) {
    if (phase == -1)
        ++host().outerBefore;
    else
        ++host().outerAfter;
    return 0;
}

std::int64_t optionFoundInner(std::int64_t, std::int64_t, std::int64_t) {
    ++host().inner;
    return 0;
}

void* poolReallocate(lix::HostPool* pool, void* block, std::int64_t, std::int64_t newSize,
                     std::int64_t) {
    if (newSize < 0) return nullptr;
    return pool->reallocate(pool, block, static_cast<std::uint64_t>(newSize), 0);
}

// -------------------------------------------------------------- module 0

std::int64_t hexadecimalText(const std::uint8_t* bytes, std::int64_t n, std::int64_t outLength,
                             std::int64_t upper, char* output) {
    const char* digits = upper != 0 ? "0123456789ABCDEF" : "0123456789abcdef";
    for (std::int64_t i = 0; i < n && 2 * i + 1 < outLength; ++i) {
        output[2 * i] = digits[bytes[i] >> 4];
        output[2 * i + 1] = digits[bytes[i] & 0x0F];
    }
    return 0;
}

std::int64_t storeSessionSlot(lix::CallContext* context, std::int64_t slot, void* pointer) {
    if (slot < 0 || slot >= SessionSlots) {
        host().violations.add("store-session-slot: slot " + std::to_string(slot) +
                                    " is outside the session record");
        return 1;
    }
    context->session[slot] = pointer;
    return 0;
}

// Decimal, optional sign, leading blanks skipped; stops at the first other byte.
std::int64_t parseInteger(const char* text, std::int64_t length, std::int64_t, std::int64_t* used,
                          std::int64_t* value) {
    std::int64_t i = 0;
    while (i < length && text[i] == ' ') ++i;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::int64_t firstDigit = i;
    std::uint64_t magnitude = 0;
    bool overflow = false;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        if (magnitude > (UINT64_C(9223372036854775808) - digit) / 10) overflow = true;
        else magnitude = magnitude * 10 + digit;
    }
    if (i == firstDigit) {
        *used = 0;
        *value = 0;
        return 1;
    }
    const std::uint64_t limit = negative ? UINT64_C(9223372036854775808) : INT64_MAX;
    if (overflow || magnitude > limit) {
        overflow = true;
        magnitude = limit;
    }
    *used = i;
    *value = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return overflow ? 1 : 0;
}

// -------------------------------------------------------------- module 40

void* reencodingHandle(lix::CallContext*) { return &host(); }

// A single-byte session needs no re-encoding: nothing is written.
std::int64_t reencodeInPlace(void*, std::uint8_t*, lix::CharacterValue*) {
    ++host().reencodeCalls;
    return 0;
}

// --------------------------------------------------------------- module 4

bool nameStart(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool nameChar(char32_t c) { return nameStart(c) || (c >= '0' && c <= '9'); }

// Mode bits of the multibyte position service: the low byte is the class (12
// name start, 13 name character); 0x100 seeks a member, otherwise a
// non-member; 0x200 says the text is in the session encoding.
constexpr std::int64_t ModeMember = 0x100;
constexpr std::int64_t ModeEncoded = 0x200;
constexpr std::int64_t NameStartClass = 12;

bool utf8Session() { return host().config.encoding == Encoding::Utf8; }

// The position (1-based, in characters) of the first character from `start`
// on that is (or is not) of the mode's class; a start of 0 or less searches
// backward from character -start, or from the last for a start below the
// length's negative; 0 itself, or a start beyond the text, finds nothing.
// Text in a UTF-8 session's encoding is read as UTF-8 characters, other text
// byte by byte; a character beyond ASCII is never a name character.
std::int64_t multibytePosition(const std::uint8_t* text, std::int64_t length, std::int64_t start,
                               std::int64_t mode) {
    if (text == nullptr || length <= 0) return 0;
    const bool characters = utf8Session() && (mode & ModeEncoded) != 0;
    const bool member = (mode & ModeMember) != 0;
    const bool nameStartClass = (mode & 0xFF) == NameStartClass;
    auto matches = [&](char32_t c) { return (nameStartClass ? nameStart(c) : nameChar(c)) == member; };
    const std::int64_t n = characters ? utf8::count(text, length) : length;
    if (start == 0 || start > n) return 0;
    const bool backward = start < 0;
    const std::int64_t from = backward ? (-start < n ? -start : n) : start;

    // One walk from the first character: forward the first hit at or after
    // `from`, backward the last one at or before it.
    std::int64_t hit = 0;
    std::int64_t offset = 0;
    for (std::int64_t position = 1; position <= n; ++position) {
        const utf8::Character c =
            characters ? utf8::decode(text, length, offset) : utf8::Character{text[offset], 1};
        offset += c.width;
        if (backward && position > from) break;
        if (!backward && position < from) continue;
        if (matches(c.code)) {
            hit = position;
            if (!backward) break;
        }
    }
    return hit;
}

// Kinds the character kind service reports for a byte of the text.
constexpr std::int16_t KindOutside = 0;       // not in the text
constexpr std::int16_t KindSingle = 1;        // a character of one byte
constexpr std::int16_t KindLead = 2;          // the first byte of a multibyte character
constexpr std::int16_t KindTrail = 3;         // a later byte of one
constexpr std::int16_t KindStray = 4;         // a byte that begins no character

std::int16_t utf8KindAt(const std::uint8_t* text, std::int64_t length, std::int64_t index) {
    if (text[index] < 0x80) return KindSingle;
    // The character holding this byte starts at most three bytes before it,
    // after a run of continuation bytes.
    std::int64_t start = index;
    while (start > 0 && index - start < 3 && text[start] >= 0x80 && text[start] < 0xC0) --start;
    const utf8::Character c = utf8::decode(text, length, start);
    if (c.width > 1 && start + c.width > index) return start == index ? KindLead : KindTrail;
    return KindStray;
}

// The kind of the character at a byte index, also kept in the state's cache.
// A single-byte session has only one-byte characters.
std::int64_t multibyteCharKind(void* scanState, std::int64_t index) {
    auto* state = static_cast<lix::MultibyteScanState*>(scanState);
    std::int16_t kind = KindOutside;
    if (state->text != nullptr && index >= 0 && index < state->length)
        kind = utf8Session() ? utf8KindAt(state->text, state->length, index) : KindSingle;
    state->cachedPosition = static_cast<std::int32_t>(index);
    state->cachedKind = kind;
    return kind;
}

template <typename Fn>
void* address(Fn fn) {
    return reinterpret_cast<void*>(fn);
}

// The signatures must be exactly those the module calls.
static_assert(std::is_same_v<decltype(&issueMessage), lix::HostCallFn::IssueMessage>);
static_assert(std::is_same_v<decltype(&formatNumber), lix::HostCallFn::FormatNumber>);
static_assert(std::is_same_v<decltype(&formattedDiagnostic), lix::HostCallFn::FormattedDiagnostic>);
static_assert(std::is_same_v<decltype(&fatalError), lix::HostCallFn::FatalError>);
static_assert(std::is_same_v<decltype(&optionText), lix::HostCallFn::OptionText>);
static_assert(std::is_same_v<decltype(&reportOptionStatus), lix::HostCallFn::ReportOptionStatus>);
static_assert(std::is_same_v<decltype(&namedNumericOption), lix::HostCallFn::NamedNumericOption>);
static_assert(std::is_same_v<decltype(&fillShortText), lix::HostCallFn::FillShortText>);
static_assert(std::is_same_v<decltype(&optionFoundOuter), lix::HostCallFn::OptionFoundOuter>);
static_assert(std::is_same_v<decltype(&optionFoundInner), lix::HostCallFn::OptionFoundInner>);
static_assert(std::is_same_v<decltype(&poolReallocate), lix::HostCallFn::PoolReallocate>);
static_assert(std::is_same_v<decltype(&hexadecimalText), lix::HostCallFn::HexadecimalText>);
static_assert(std::is_same_v<decltype(&storeSessionSlot), lix::HostCallFn::StoreSessionSlot>);
static_assert(std::is_same_v<decltype(&parseInteger), lix::HostCallFn::ParseInteger>);
static_assert(std::is_same_v<decltype(&reencodingHandle), lix::HostCallFn::ReencodingHandle>);
static_assert(std::is_same_v<decltype(&reencodeInPlace), lix::HostCallFn::ReencodeInPlace>);
static_assert(std::is_same_v<decltype(&multibytePosition), lix::HostCallFn::MultibytePosition>);
static_assert(std::is_same_v<decltype(&multibyteCharKind), lix::HostCallFn::MultibyteCharKind>);

}  // namespace

Host::Impl* currentHost() { return current != nullptr ? current : fallback.load(std::memory_order_acquire); }
Host::Impl* threadCurrentHost() { return current; }
void setCurrentHost(Host::Impl* impl) {
    current = impl;
    if (impl != nullptr)
        impl->services.makeCurrent();
    else
        Services::clearCurrent();
}
void setDefaultHost(Host::Impl* impl) {
    fallback.store(impl, std::memory_order_release);
    impl->services.makeDefault();
}
void forgetDefaultHost(Host::Impl* impl) {
    if (fallback.compare_exchange_strong(impl, nullptr)) impl->services.forgetDefault();
}
CallFrame& callFrame() { return frame; }

void Host::Impl::installHostCalls() {
    using namespace lix::HostCall;
    setService(IssueMessage, address(&issueMessage));
    setService(FormatNumber, address(&formatNumber));
    setService(FormattedDiagnostic, address(&formattedDiagnostic));
    setService(FatalError, address(&fatalError));
    setService(OptionText, address(&optionText));
    setService(ReportOptionStatus, address(&reportOptionStatus));
    setService(NamedNumericOption, address(&namedNumericOption));
    setService(FillShortText, address(&fillShortText));
    setService(OptionFoundOuter, address(&optionFoundOuter));
    setService(OptionFoundInner, address(&optionFoundInner));
    setService(PoolReallocate, address(&poolReallocate));
    setService(HexadecimalText, address(&hexadecimalText));
    setService(StoreSessionSlot, address(&storeSessionSlot));
    setService(ParseInteger, address(&parseInteger));
    setService(ReencodingHandle, address(&reencodingHandle));
    setService(ReencodeInPlace, address(&reencodeInPlace));
    setService(MultibytePosition, address(&multibytePosition));
    setService(MultibyteCharKind, address(&multibyteCharKind));
}

}  // namespace hostsim
