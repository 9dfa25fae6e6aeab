// The substitute host: a small, honest implementation of every host service
// the module uses. Tests, benchmarks and lix drive the module through it the
// way a host would: make a host, bind the module to it (hostsim/binding.h),
// open a session, make a call site, call an entry, then read the status,
// result, marks and messages.
//
// One host serves many threads at once. Each thread calls through call sites
// of its own and gets scratch storage of its own; the host's shared parts
// (settings, message log, pools, allocation-failure injection, guard checks)
// take calls from every thread. The host keeps its side of the module's
// rules: the calls of a session that may create its context in slot 37 run
// one at a time until it is there, and so do, in a multibyte session, those
// that may make the encoding object first; COMPCOST waits for the session's
// COMPGED calls and they for it. Two calls through one call site must still
// not overlap: that is the caller's rule.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/records.h"
#include "hostsim/message_log.h"
#include "hostsim/module_loader.h"
#include "hostsim/services.h"
#include "hostsim/turnstile_lock.h"

namespace hostsim {

enum class Encoding { Latin1, Utf8 };

// How the ScratchPool is served. The module reads the pool's current chunk
// from one process-wide record, so a pool that serves many threads shows it
// no chunk: every request then reaches the allocate service, which serves
// the calling thread's own storage.
enum class ScratchServing {
    // Each request gets a block of its own with a guard behind it, counted
    // for failure injection, so overruns and failures show. Per thread.
    Guarded,
    // Requests are carved from 16 KiB chunks of the calling thread's own.
    ThreadChunks,
    // The pool shows the module its current chunk and the module carves
    // small blocks from it itself, as a host serving one thread does: calls
    // through the host run one at a time (and callers of the FunctionTable
    // itself must keep to one thread).
    ModuleCarves,
};

struct HostConfig {
    // A UTF-8 session needs a host built with ICU; without it binding fails.
    Encoding encoding = Encoding::Latin1;
    // UTF-8 sessions: the encoding kind reported at byte 76 of the
    // session-encoding record and at byte 32 of the EncodingObject. Unset, it
    // is 20: the name-class searches ask the host for whole answers and a
    // text is multibyte when a byte has its high bit set. Any other value
    // makes the module count characters to tell and classify the name-class
    // searches' bytes one by one.
    std::optional<std::int32_t> encodingKind;
    std::string startupOptions;            // option 4163, empty unless given
    std::string defaultNaming = "V7";      // option 4429
    double yearCutoff = 1926;              // named numeric option YEARCUTOFF
    bool rootRecord = true;                // false: HostVector word 95 nonzero
    ScratchServing scratch = ScratchServing::Guarded;
    // The earlier spelling of scratch = ModuleCarves (true wins).
    bool scratchFastPath = false;
};

// An argument as a test writes it.
struct Value {
    enum class Kind { Text, Number, Absent };
    Kind kind = Kind::Absent;
    std::string bytes;           // Text: the value's bytes (length = bytes.size())
    double number = 0;           // Number
    std::int64_t maxLength = -1; // Text: declared length; -1 means bytes.size()
    bool nullData = false;       // Text: data pointer null
    // Text: 0 or more makes the value growable: its pool is set and its
    // `allocated` says this many bytes lie at data (the call reports the
    // field as the entry left it).
    std::int64_t allocated = -1;
    // Text: kind bit 0x08 (text in the session encoding); unset, it is set
    // in multibyte sessions.
    std::optional<bool> encoded;

    static Value text(std::string_view s);
    static Value num(double x);
    static Value missing();      // the MissingValue as a number
    static Value absent();       // an entry whose value pointer is null
};

// How the result of a call is received.
struct ResultSpec {
    std::int64_t maxLength = 32767;   // the ResultBuffer's maxLength
    bool growable = true;             // pool set (allocated starts at 0) or fixed block
    std::int64_t initialAllocated = 0;
    bool nullResult = false;          // pass a null result pointer (call forms)
    bool nullData = false;            // the ResultBuffer's data pointer null, its room as above
    // Entries that take maxLength as their room get a growable result whose
    // allocated already holds maxLength; false hands them initialAllocated too.
    bool prepareWholeRoom = true;
};

struct CallResult {
    std::uint32_t status = 0;
    bool fatal = false;                    // the call raised the host's fatal error
    std::int64_t fatalCode = 0;
    std::optional<std::string> text;       // character result (ResultBuffer bytes up to length)
    std::optional<double> number;          // numeric result, if the entry wrote one
    std::vector<int> marks;                // 0-based indexes of arguments with marks bit 0x01
    std::vector<IssuedMessage> messages;   // messages issued during this call
    std::vector<Value> arguments;          // arguments after the call (call forms write them)
    std::int64_t resultLength = 0;         // the ResultBuffer's length field
    std::int64_t resultAllocated = 0;      // the ResultBuffer's allocated field
    std::string error;                     // set when the host could not make the call
};

// The name of an entry's status: "ok", "invalid_argument", "missing_result",
// "no_memory", "no_session_context", else "unknown".
const char* statusName(std::uint32_t status);

// Whether a numeric result reads as missing: any value with the exponent
// all ones, the MissingValue among them.
bool isMissing(double x);

class Host;
class Session;
class Services;

// A call site: its kind, form and ArgumentBlock. Sites of the persisting kinds
// ('H', 'X', 'h', 0x88) keep their ArgumentBlock, and so siteState, between
// calls. A site serves one call at a time.
class CallSite {
public:
    std::uint8_t kind = 'F';
    std::uint8_t form = lix::Form::Function;
    Session* session = nullptr;  // the session of the site's calls; null: the host's own
    std::uint64_t siteState() const;
    void setSiteState(std::uint64_t state);

private:
    friend class Host;
    friend class Session;
    std::vector<std::uint8_t> block_;  // kept ArgumentBlock bytes for persisting kinds
    std::uint64_t state_ = 0;
};

class Session {
public:
    // The session record's slot k.
    void* slot(int k) const;
    void setSlot(int k, void* pointer);
    lix::CallContext* context();
    // The call context's HostPool (context word 5).
    lix::HostPool* pool();

    struct Impl;
    explicit Session(std::unique_ptr<Impl> impl);
    ~Session();

private:
    friend class Host;
    friend class CallScope;
    std::unique_ptr<Impl> impl_;
};

class Host {
public:
    explicit Host(HostConfig config = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    const std::string& error() const;
    void** vector();
    const lix::ImageInformation* image() const;
    void** functionTable() const;

    // Calls an entry by slot or by name (case-blind; names of the slot table,
    // the first slot of a pair). Throws std::invalid_argument for an unknown name.
    CallResult call(int slot, const std::vector<Value>& args, CallSite* site = nullptr,
                    const ResultSpec& result = {});
    CallResult call(std::string_view name, const std::vector<Value>& args,
                    CallSite* site = nullptr, const ResultSpec& result = {});
    // FirstChar and NameLiteral receive the argument's CharacterValue directly.
    CallResult callDirect(int slot, const Value& argument, const ResultSpec& result = {});

    // The host's own session, and further ones that live as long as the host.
    Session& session();
    Session& openSession();
    // Ends a session of openSession(), releasing its pool and checking its
    // guards (violations go to guardViolations()). Not while its calls run.
    void closeSession(Session& session);

    // Settings behind qkNameValueGet and qkNameValueSet.
    void setDouble(std::string_view name, double value);
    void setInteger(std::string_view name, std::int64_t value);
    void setText(std::string_view name, std::string_view utf8);
    void removeSetting(std::string_view name);

    // Start-up and naming options.
    void setStartupOptions(std::string text);

    // Allocation failures: the nth allocation from now on (1 = the next) fails,
    // once or from then on. Counts every host pool allocation and reallocation.
    void failAllocation(long nth, bool fromThenOn = false);
    void clearAllocationFailures();
    // Guard bytes behind every pool block are checked at release and at the
    // end of the host's life; overruns are collected here.
    std::vector<std::string> guardViolations() const;

    // Processor query override: nullopt reports the real processor.
    void setHardwareRandom(std::optional<bool> available);
    // Clock override: returns the reading (first minus second double of the query).
    void setClock(std::function<double()> clock);

    MessageLog& messages();

    // ---- additions beyond the basic calls

    // The slot of a name (case-blind; the first slot of a pair), or -1.
    static int slotOf(std::string_view name);
    // The name of slot 1 to 40, or null.
    static const char* slotName(int slot);

    // HostCall services find their host through this, per thread: the host
    // made current on the thread (by the constructor, by makeCurrent, and
    // for the length of each call), else the host the module is bound to.
    void makeCurrent();
    static Host* current();

    // Runs fn with this host current and a jump point for the fatal-error
    // service; the result reports fatal and its code.
    CallResult guarded(const std::function<void()>& fn);

    // Closes the host's own session (checking its pool's guards) and opens a
    // fresh one. Not while calls run.
    void resetSession();
    // Ends the session and releases every host block, checking each guard;
    // returns every violation of the host's life. Calls are not possible
    // afterwards. A host destroyed with violations nobody read writes them
    // to standard error.
    std::vector<std::string> finish();

    // Host memory, for tests that drive pools directly.
    lix::HostPool* tablePool();
    lix::ScratchPool* scratchPool();
    // Chunks and separate blocks above the first chunk, of the calling
    // thread's scratch storage.
    std::size_t scratchDepth() const;
    lix::HostPool* newPool();          // a pool that lives as long as the host
    // The usable size of a block of any host pool, or -1.
    std::int64_t blockSize(const void* block) const;
    // Checks every live block's guard now (without releasing anything).
    void checkGuards();

    // Calls go to this table instead of the module's (tests of the calling
    // convention install their own entries this way).
    void useFunctionTable(void** table);

    // HostCall bookkeeping.
    const std::uint8_t* hostCallFlags() const;
    struct OptionFoundCounts {
        int outerBefore = 0;  // outer (0, -1)
        int inner = 0;        // inner (0, 28, 1)
        int outerAfter = 0;   // outer (0, 0)
    };
    OptionFoundCounts optionFoundCounts() const;
    std::vector<std::int64_t> reportedOptionStatuses() const;
    int reencodeCalls() const;
    void setDefaultNaming(std::string rule);
    // Makes the option-text service fail for every option: it returns
    // `status` (nonzero: positive by default, negative for an error) and
    // writes neither text nor length.
    void failOptionText(bool fail, std::int64_t status = 2);
    // Makes the named-numeric-option service fail.
    void failNamedNumericOption(bool fail);

    Services& services();
    const HostConfig& config() const;

    struct Impl;

private:
    friend class Binding;
    friend class CallScope;
    friend class HostTurn;
    std::unique_ptr<Impl> impl_;
};

// What a call of FunctionTable slot `slot` holds while it runs: the binding
// shared (the module is not rebound meanwhile), the session's turn when the
// call may set up state the module shares without a lock (the first calls
// of a session, the cost table), the host's turn when its scratch pool is
// shown to the module, and the host as the thread's current host. Host::call
// makes one; a caller of the FunctionTable itself makes one around each call
// (or run of calls of one slot) and calls only when ok().
class CallScope {
public:
    CallScope(Host& host, int slot, Session* session = nullptr);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

private:
    Host::Impl& host_;
    Session::Impl& session_;
    std::shared_lock<TurnstileLock> binding_;
    std::unique_lock<std::mutex> oneCallAtATime_;
    std::unique_lock<std::mutex> firstCalls_;
    std::unique_lock<std::mutex> firstEncodingCalls_;
    std::shared_lock<TurnstileLock> costTableShared_;
    std::unique_lock<TurnstileLock> costTableAlone_;
    Host::Impl* outerCurrent_;
    std::string error_;
};

}  // namespace hostsim
