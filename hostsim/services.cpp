#include "hostsim/services.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <utility>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "host/records.h"
#include "hostsim/coded_catalog.h"
#include "hostsim/simple_uppercase.h"
#include "hostsim/utf16.h"
#include "hostsim/wide_format.h"

namespace hostsim {
namespace {

// A host record: its words, then the owner they belong to. The module is given
// the address of words[0], which is also the record's address, so a service
// finds its owner from the record pointer it is called with, and two hosts in
// one process never share state.
template <int Words>
struct Record {
    void* words[Words] = {};
    void* owner = nullptr;
};

template <int Words>
void* ownerOf(void** words) {
    return reinterpret_cast<Record<Words>*>(words)->owner;
}

// A service as a record word. The signature must be exactly the one the
// module calls through.
template <class Fn>
void* entry(Fn fn) {
    static_assert(sizeof(Fn) == sizeof(void*));
    void* word = nullptr;
    std::memcpy(&word, &fn, sizeof word);
    return word;
}

constexpr int TaskRecordWords = lix::CurrentTaskWord + 1;

// The processor-feature block the processor information points to.
constexpr std::size_t FeatureBlockBytes = 128;
static_assert(lix::ProcessorFeatureWordOffset + 4 <= FeatureBlockBytes);

bool askProcessor() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    return (ecx & (1u << 30)) != 0;  // CPUID leaf 1, ECX bit 30: the instruction exists
#else
    return false;
#endif
}

// The processor does not change while the process runs: ask it once.
bool processorHasHardwareRandom() {
    static const bool available = askProcessor();
    return available;
}

double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::uint64_t processNumber() {
#if defined(_WIN32)
    return static_cast<std::uint64_t>(_getpid());
#else
    return static_cast<std::uint64_t>(getpid());
#endif
}

// What the query service answers from. The query has no record argument, so
// the service cannot find its owner from its arguments: it answers from the
// Services current on the calling thread, which a host makes current around
// every call (Host::makeCurrent), as it does for its HostCall services.
struct QueryState {
    std::optional<bool> hardwareRandom;
    std::function<double()> clock = steadySeconds;
    std::uint64_t processWord = processNumber();
    alignas(8) std::array<std::uint8_t, FeatureBlockBytes> features{};

    std::int64_t answer(std::int64_t code, void* buffer, std::int64_t selector) {
        namespace Q = lix::HostQuery;
        if (buffer == nullptr) return 1;
        auto* bytes = static_cast<std::uint8_t*>(buffer);
        if (code == Q::ClockCode && selector == Q::ClockSelector) {
            // The reading is the first double minus the second.
            const double reading[2] = {clock ? clock() : steadySeconds(), 0.0};
            std::memcpy(bytes, reading, sizeof reading);
            return 0;
        }
        if (code == Q::ProcessorCode && selector == Q::ProcessorSelector) {
            std::memset(bytes, 0, static_cast<std::size_t>(Q::ProcessorBufferBytes));
            const void* block = features.data();
            std::memcpy(bytes + lix::ProcessorFeatureBlockPointerOffset, &block, sizeof block);
            return 0;
        }
        if (code == Q::ProcessCode && selector == Q::ProcessSelector) {
            // The process number goes in words 5 and 6, so either reading of
            // "the sixth word" finds it.
            std::memset(bytes, 0, static_cast<std::size_t>(Q::ProcessBufferBytes));
            std::memcpy(bytes + 5 * 8, &processWord, sizeof processWord);
            std::memcpy(bytes + 6 * 8, &processWord, sizeof processWord);
            return 0;
        }
        return 1;
    }

    // The feature block the processor query points to, written only here
    // (when the host is made or told otherwise) so that queries from many
    // threads only read it.
    void describeProcessor() {
        features.fill(0);  // the first 32-bit word stays 0: the block is valid
        const bool available = hardwareRandom ? *hardwareRandom : processorHasHardwareRandom();
        const std::uint32_t word = available ? lix::ProcessorFeatureHardwareRandom : 0;
        std::memcpy(features.data() + lix::ProcessorFeatureWordOffset, &word, sizeof word);
    }
};

thread_local QueryState* currentQuery = nullptr;
// The bound host's, for threads that call with no host current.
std::atomic<QueryState*> defaultQuery{nullptr};

// With no Services current on the thread, nor a default, the query answers nothing.
std::int64_t queryEntry(std::int64_t code, void* buffer, std::int64_t selector) {
    QueryState* state = currentQuery != nullptr ? currentQuery : defaultQuery.load(std::memory_order_acquire);
    return state != nullptr ? state->answer(code, buffer, selector) : 1;
}

}  // namespace

struct Services::Impl {
    using Settings = std::map<std::u16string, SettingValue, std::less<>>;

    explicit Impl(MessageLog& messageLog) : log(messageLog) {
        namespace W = lix::HostServicesWord;
        namespace F = lix::HostServicesFn;
        services.owner = messages.owner = caseServices.owner = this;
        transcodeRecord.owner = transcodeService.owner = task.owner = this;
        services.words[W::CurrentTask] = entry<F::CurrentTask>(&currentTask);
        services.words[W::Defined] = entry<F::Defined>(&defined);
        services.words[W::NameValueGet] = entry<F::NameValueGet>(&nameValueGet);
        services.words[W::NameValueSet] = entry<F::NameValueSet>(&nameValueSet);
        services.words[W::MessageServices] = messages.words;
        services.words[W::CaseServices] = caseServices.words;
        services.words[W::Query] = entry<F::Query>(&queryEntry);
        services.words[W::Transcode] = transcodeRecord.words;

        messages.words[lix::MessageServicesWord::Format] = entry<F::Format>(&format);
        messages.words[lix::MessageServicesWord::PrintLine] = entry<F::PrintLine>(&printLine);
        messages.words[lix::MessageServicesWord::Issue] = entry<F::Issue>(&issue);

        caseServices.words[lix::CaseServicesWord::Uppercase] = entry<F::Uppercase>(&uppercase);
        caseServices.words[lix::CaseServicesWord::EncodingObjectCache] = nullptr;
        caseServices.words[lix::CaseServicesWord::MakeEncodingObject] =
            entry<F::MakeEncodingObject>(&makeEncodingObject);

        transcodeRecord.words[lix::TranscodeRecordWord] = transcodeService.words;
        transcodeService.words[lix::TranscodeServiceWord] = entry<F::Transcode>(&transcode);

        setTaskWord(std::hash<std::thread::id>{}(std::this_thread::get_id()));
        query.describeProcessor();
    }

    // Only the destroying thread's pointer can be cleared; a host is made
    // current again before every call, on whichever thread makes it.
    ~Impl() {
        if (currentQuery == &query) currentQuery = nullptr;
        QueryState* ours = &query;
        defaultQuery.compare_exchange_strong(ours, nullptr);
    }

    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void setTaskWord(std::uint64_t value) { std::memcpy(&task.words[lix::CurrentTaskWord], &value, sizeof value); }

    template <int Words>
    static Impl& from(void** record) {
        return *static_cast<Impl*>(ownerOf<Words>(record));
    }

    // ------------------------------------------------------------ services

    static void** currentTask(void** services) {
        return from<lix::HostServicesWords>(services).task.words;
    }

    static std::int64_t defined(void** services, const char16_t* name, std::int64_t length) {
        if (name == nullptr) return 0;
        const Impl& self = from<lix::HostServicesWords>(services);
        std::shared_lock<std::shared_mutex> reading(self.settingsLock);
        return self.settings.find(wideText(name, length)) != self.settings.end() ? 1 : 0;
    }

    static std::uint32_t nameValueGet(void** services, const char16_t* name, std::int64_t length,
                                      std::int64_t type, void* buffer, std::int64_t* byteCount) {
        Impl& self = from<lix::HostServicesWords>(services);
        if (const std::uint32_t failure = self.pendingFailure.exchange(0)) return failure;
        if (name == nullptr || byteCount == nullptr) return ServiceStatus::BadRequest;
        std::shared_lock<std::shared_mutex> reading(self.settingsLock);
        const auto found = self.settings.find(wideText(name, length));
        if (found == self.settings.end()) return lix::SettingStatus::NotFound;
        const SettingValue& value = found->second;
        const std::int64_t room = std::max<std::int64_t>(*byteCount, 0);
        switch (type) {
            case lix::SettingType::Double:
            case lix::SettingType::Integer: {
                const bool wanted = type == lix::SettingType::Double
                                        ? std::holds_alternative<double>(value)
                                        : std::holds_alternative<std::int64_t>(value);
                if (!wanted) return lix::SettingStatus::WrongType;
                if (buffer == nullptr || room < 8) return ServiceStatus::BufferTooSmall;
                if (const auto* d = std::get_if<double>(&value)) std::memcpy(buffer, d, 8);
                if (const auto* i = std::get_if<std::int64_t>(&value)) std::memcpy(buffer, i, 8);
                *byteCount = 8;
                return lix::SettingStatus::Ok;
            }
            case lix::SettingType::Text: {
                const auto* text = std::get_if<std::u16string>(&value);
                if (text == nullptr) return lix::SettingStatus::WrongType;
                // A text longer than the room is cut to the whole units that
                // fit, and the read still succeeds; the byte count says how
                // much was stored. No NUL is added.
                const std::size_t units =
                    std::min(text->size(), static_cast<std::size_t>(room / 2));
                if (units > 0 && buffer == nullptr) return ServiceStatus::BadRequest;
                if (units > 0) std::memcpy(buffer, text->data(), units * 2);
                *byteCount = static_cast<std::int64_t>(units * 2);
                return lix::SettingStatus::Ok;
            }
            default:
                // Every setting has one of the three types, so never this one.
                return lix::SettingStatus::WrongType;
        }
    }

    static std::uint32_t nameValueSet(void** services, const char16_t* name, std::int64_t length,
                                      std::int64_t /*one*/, std::int64_t type, const void* value,
                                      std::int64_t byteCount, std::int64_t /*zero0*/,
                                      std::int64_t /*zero1*/) {
        Impl& self = from<lix::HostServicesWords>(services);
        if (const std::uint32_t failure = self.pendingFailure.exchange(0)) return failure;
        const std::u16string_view key = wideText(name, length);
        if (key.empty() || byteCount < 0) return ServiceStatus::BadRequest;
        SettingValue stored;
        switch (type) {
            case lix::SettingType::Double:
            case lix::SettingType::Integer: {
                if (value == nullptr || byteCount < 8) return ServiceStatus::BadRequest;
                if (type == lix::SettingType::Double) {
                    double d = 0;
                    std::memcpy(&d, value, sizeof d);
                    stored = d;
                } else {
                    std::int64_t i = 0;
                    std::memcpy(&i, value, sizeof i);
                    stored = i;
                }
                break;
            }
            case lix::SettingType::Text: {
                std::u16string text(static_cast<std::size_t>(byteCount / 2), u'\0');
                if (!text.empty() && value == nullptr) return ServiceStatus::BadRequest;
                if (!text.empty()) std::memcpy(text.data(), value, text.size() * 2);
                stored = std::move(text);
                break;
            }
            default: return ServiceStatus::BadRequest;
        }
        // Creates the setting or replaces it, with the new type if it differs.
        std::unique_lock<std::shared_mutex> writing(self.settingsLock);
        self.settings.insert_or_assign(std::u16string(key), std::move(stored));
        return lix::SettingStatus::Ok;
    }

    static std::uint32_t format(void** /*messages*/, const char16_t* format, std::int64_t /*zero*/,
                                char16_t* buffer, std::int64_t capacity, std::int64_t* outLength,
                                ...) {
        std::va_list args;
        va_start(args, outLength);
        const std::u16string text = formatWide(format, args);
        va_end(args);
        if (outLength != nullptr) *outLength = 0;
        if (buffer == nullptr || capacity <= 0) return ServiceStatus::BadRequest;
        // The text and a NUL; what does not fit is cut and reported.
        const std::size_t room = static_cast<std::size_t>(capacity - 1);
        const std::size_t n = std::min(text.size(), room);
        std::copy_n(text.data(), n, buffer);
        buffer[n] = u'\0';
        if (outLength != nullptr) *outLength = static_cast<std::int64_t>(n);
        return text.size() > room ? ServiceStatus::BufferTooSmall : lix::SettingStatus::Ok;
    }

    static std::uint32_t printLine(void** messages, std::int64_t level, const char16_t* format,
                                   [[maybe_unused]] std::int64_t zero, ...) {
        Impl& self = from<lix::MessageServicesWords>(messages);
        std::va_list args;
        va_start(args, zero);
        IssuedMessage line;
        line.kind = IssuedMessage::Kind::Line;
        line.severity = level;
        line.text = utf16ToUtf8(formatWide(format, args));
        va_end(args);
        self.log.add(std::move(line));
        return 0;
    }

    static std::uint32_t issue(void** messages, std::int64_t severity, std::uint32_t code, ...) {
        Impl& self = from<lix::MessageServicesWords>(messages);
        std::va_list args;
        va_start(args, code);
        IssuedMessage message;
        message.kind = IssuedMessage::Kind::Coded;
        message.number = code;
        message.severity = severity;
        message.inserts = readCodedInserts(code, args);
        va_end(args);
        message.text = renderCoded(code, message.inserts);
        self.log.add(std::move(message));
        return self.issueStatus.load();
    }

    static std::int64_t uppercase(void** /*caseServices*/, std::int64_t unit, std::int64_t /*one*/) {
        if (unit < 0 || unit > 0xFFFF) return unit;
        return simpleUppercase(static_cast<char16_t>(unit));
    }

    // The session encoding's object, asked for by the name "ZEL" and the
    // number 3; null in a single-byte session.
    static void* makeEncodingObject(void** caseServices, const char16_t* name,
                                    std::int64_t number, void** second) {
        if (second != nullptr) *second = nullptr;
        const Impl& self = from<lix::CaseServicesWords>(caseServices);
        if (name == nullptr || wideText(name, 0) != u"ZEL" || number != 3)
            return nullptr;
        return self.encodingObject;
    }

    // 8-bit text (ISO-8859-1) to UTF-16; a negative length means the text
    // runs to its NUL. Nothing is written unless the whole text fits.
    static std::uint32_t transcode(void** /*service*/, const char* text, std::int64_t length,
                                   char16_t* buffer, std::int64_t bufferBytes,
                                   std::int64_t* outBytes, std::int64_t /*zero*/) {
        if (outBytes != nullptr) *outBytes = 0;
        if (text == nullptr && length != 0) return ServiceStatus::BadRequest;
        const std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
        if (bufferBytes < 0 || static_cast<std::size_t>(bufferBytes) / 2 < n ||
            (n > 0 && buffer == nullptr))
            return ServiceStatus::BufferTooSmall;
        for (std::size_t i = 0; i < n; ++i)
            buffer[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
        if (outBytes != nullptr) *outBytes = static_cast<std::int64_t>(n * 2);
        return 0;
    }

    // ---------------------------------------------------------------- state

    MessageLog& log;
    Record<lix::HostServicesWords> services;
    Record<lix::MessageServicesWords> messages;
    Record<lix::CaseServicesWords> caseServices;
    Record<lix::TranscodeRecordWords> transcodeRecord;
    Record<lix::TranscodeServiceWords> transcodeService;
    Record<TaskRecordWords> task;
    // Calls of many threads read and write the settings and the statuses.
    mutable std::shared_mutex settingsLock;
    Settings settings;
    lix::EncodingObject* encodingObject = nullptr;
    std::atomic<std::uint32_t> pendingFailure{0};
    std::atomic<std::uint32_t> issueStatus{0};
    QueryState query;
};

Services::Services(MessageLog& log) : impl_(std::make_unique<Impl>(log)) {
    makeCurrent();
}
Services::~Services() = default;

void** Services::record() { return impl_->services.words; }

void Services::makeCurrent() { currentQuery = &impl_->query; }
void Services::clearCurrent() { currentQuery = nullptr; }
void Services::makeDefault() { defaultQuery.store(&impl_->query, std::memory_order_release); }
void Services::forgetDefault() {
    QueryState* ours = &impl_->query;
    defaultQuery.compare_exchange_strong(ours, nullptr);
}

void Services::setDouble(std::string_view name, double value) {
    std::unique_lock<std::shared_mutex> writing(impl_->settingsLock);
    impl_->settings.insert_or_assign(utf8ToUtf16(name), value);
}

void Services::setInteger(std::string_view name, std::int64_t value) {
    std::unique_lock<std::shared_mutex> writing(impl_->settingsLock);
    impl_->settings.insert_or_assign(utf8ToUtf16(name), value);
}

void Services::setText(std::string_view name, std::string_view utf8) {
    std::unique_lock<std::shared_mutex> writing(impl_->settingsLock);
    impl_->settings.insert_or_assign(utf8ToUtf16(name), utf8ToUtf16(utf8));
}

void Services::remove(std::string_view name) {
    std::unique_lock<std::shared_mutex> writing(impl_->settingsLock);
    impl_->settings.erase(utf8ToUtf16(name));
}

std::optional<SettingValue> Services::get(std::string_view name) const {
    std::shared_lock<std::shared_mutex> reading(impl_->settingsLock);
    const auto found = impl_->settings.find(utf8ToUtf16(name));
    if (found == impl_->settings.end()) return std::nullopt;
    return found->second;
}

void Services::failNextSettingsCall(std::uint32_t status) { impl_->pendingFailure = status; }

void Services::setEncodingObject(lix::EncodingObject* object) {
    impl_->encodingObject = object;
    impl_->caseServices.words[lix::CaseServicesWord::EncodingObjectCache] = nullptr;
}

void Services::setMessageServicesPresent(bool present) {
    impl_->services.words[lix::HostServicesWord::MessageServices] =
        present ? impl_->messages.words : nullptr;
}

void Services::setIssueStatus(std::uint32_t status) { impl_->issueStatus = status; }

void Services::setHardwareRandom(std::optional<bool> available) {
    impl_->query.hardwareRandom = available;
    impl_->query.describeProcessor();
}

void Services::setClock(std::function<double()> clock) {
    impl_->query.clock = clock ? std::move(clock) : std::function<double()>(steadySeconds);
}

void Services::setProcessWord(std::uint64_t value) { impl_->query.processWord = value; }

void Services::setTaskWord(std::uint64_t value) { impl_->setTaskWord(value); }

}  // namespace hostsim
