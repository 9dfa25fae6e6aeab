// Making one call through the FunctionTable: what the call holds while it
// runs (CallScope), the ArgumentBlock, the argument values and the result in
// guarded call memory, the entry run under the fatal-error jump point, then
// everything read back.
#include <bit>
#include <csetjmp>
#include <cstring>
#include <stdexcept>

#include "hostsim/host_impl.h"
#include "module/entries.h"

namespace hostsim {
namespace {

// Direct entries take one character value and a result value, and Numeric entries write a double.
// Character and None entries take the argument block and a character result, but a None result is
// never read back.
enum class Shape { Character, Numeric, Direct, None };

// Direct wins over any result kind. Any result kind other than None or Character counts as
// Numeric.
Shape shapeOf(const lix::SlotRow& row) {
    if (row.entry == lix::EntryKind::Direct) return Shape::Direct;
    if (row.result == lix::SlotResult::None) return Shape::None;
    return row.result == lix::SlotResult::Character ? Shape::Character : Shape::Numeric;
}

// A numeric result the entry did not write keeps this signalling NaN.
constexpr std::uint64_t PoisonBits = 0x7FF4DEADBEEF0001ull;

// Entries whose calls may set up what later calls share without a lock
// (SlotFlag::SessionContext, SlotFlag::EncodingObject): the session context
// in slot 37, which COMPCOST and COMPGED fetch on every call and the word
// functions when they take the default delimiters, and, in a multibyte
// session, the encoding object that the searches and the word functions
// cache in the host's case services on first use.
bool mayCreateSessionContext(int slot) { return lix::SlotHasFlag(slot, lix::SlotFlag::SessionContext); }

bool mayFetchEncodingObject(int slot) { return lix::SlotHasFlag(slot, lix::SlotFlag::EncodingObject); }

// Follows the vector's host services word to its case services table; null case services count as
// not cached.
bool encodingObjectCached(Host::Impl& h) {
    auto** services = static_cast<void**>(h.vector[lix::HostVectorWord::HostServices]);
    auto** cases = static_cast<void**>(services[lix::HostServicesWord::CaseServices]);
    return cases != nullptr && cases[lix::CaseServicesWord::EncodingObjectCache] != nullptr;
}

}  // namespace

// The session is the call site's when it names one, else the host's own.
CallScope::CallScope(Host& host, int slot, Session* session)
    : host_(*host.impl_),
      session_(session != nullptr ? *session->impl_ : *host.impl_->session->impl_),
      outerCurrent_(threadCurrentHost()) {
    Host::Impl& h = host_;
    if (h.module != nullptr) {
        // Under a turn the binding is held already: taking it again could
        // wait behind a rebinding that waits for this thread.
        if (!holdsTurn(h.module)) binding_ = std::shared_lock<TurnstileLock>(h.module->calls);
        // Checked after the binding is held, so the bound host cannot change while the call runs.
        if (h.module->bound != &h) {
            error_ = "the module is not bound to this host";
            return;
        }
    }
    // Unless the scratch pool is per thread, calls through this host run one at a time.
    if (!h.scratch.perThread()) oneCallAtATime_ = std::unique_lock<std::mutex>(h.oneCallAtATime);
    // These acquire loads pair with the release stores in the destructor. Once a first call has
    // published its setup, later calls skip these mutexes; until then they run one at a time.
    const bool contextPending = mayCreateSessionContext(slot) && !session_.contextReady.load(std::memory_order_acquire);
    const bool encodingPending = mayFetchEncodingObject(slot) && !h.encodingReady.load(std::memory_order_acquire);
    if (contextPending) firstCalls_ = std::unique_lock<std::mutex>(session_.firstCalls);
    if (encodingPending) firstEncodingCalls_ = std::unique_lock<std::mutex>(h.firstEncodingCalls);
    // Calls that set the session's cost table hold it alone, calls that read it hold it shared,
    // and other slots take neither.
    if (lix::SlotHasFlag(slot, lix::SlotFlag::SetsCostTable))
        costTableAlone_ = std::unique_lock<TurnstileLock>(session_.costTable);
    else if (lix::SlotHasFlag(slot, lix::SlotFlag::ReadsCostTable))
        costTableShared_ = std::shared_lock<TurnstileLock>(session_.costTable);
    // Set last. The destructor restores the host that was current before, so nested scopes unwind
    // in order.
    setCurrentHost(&h);
}

// The flags are published in the body, before the member locks are released, so a later call that
// skips the mutex finds the setup complete.
CallScope::~CallScope() {
    // A call that had its turn tells later calls what it left set up; they
    // then go without the turn and see what it wrote.
    if (firstCalls_.owns_lock() && session_.slots[lix::SessionContextSlot] != nullptr)
        session_.contextReady.store(true, std::memory_order_release);
    if (firstEncodingCalls_.owns_lock() && encodingObjectCached(host_))
        host_.encodingReady.store(true, std::memory_order_release);
    setCurrentHost(outerCurrent_);
}

// The thread's call frame is saved and given a fresh jump point and a zero code; a fatal error
// comes back through that point with a nonzero result. The code is read before the outer frame is
// restored, so guarded runs nest.
bool Host::Impl::runGuarded(const std::function<void()>& fn, std::int64_t& fatalCode) {
    CallFrame& f = callFrame();
    JumpPoint point;
    const CallFrame outer = f;
    f.jumpPoint = &point;
    f.fatalCode = 0;
    bool fatal = false;
    if (HOSTSIM_SET_JUMP(point) == 0) {
        fn();
    } else {
        fatal = true;
    }
    fatalCode = f.fatalCode;
    f = outer;
    return fatal;
}

// Runs any code as this host's work: the host is current and its log is captured for the run.
// fatalCode is zero unless the run ended fatally.
CallResult Host::guarded(const std::function<void()>& fn) {
    Impl& h = *impl_;
    MessageLog::Capture capture(h.log);
    Host::Impl* const outer = threadCurrentHost();
    setCurrentHost(&h);
    CallResult r;
    std::int64_t code = 0;
    r.fatal = h.runGuarded(fn, code);
    r.fatalCode = r.fatal ? code : 0;
    setCurrentHost(outer);
    r.messages = std::move(capture.messages());
    return r;
}

CallResult Host::call(std::string_view name, const std::vector<Value>& args, CallSite* site,
                      const ResultSpec& result) {
    // Unknown names throw, while the slot overload reports its failures in CallResult.error.
    int slot = slotOf(name);
    if (slot < 0) throw std::invalid_argument("unknown function " + std::string(name));
    // The second slot of a pair serves the call form.
    if (site != nullptr && site->form != lix::Form::Function) slot = lix::CallFormSlot(slot);
    return call(slot, args, site, result);
}

CallResult Host::callDirect(int slot, const Value& argument, const ResultSpec& result) {
    return call(slot, std::vector<Value>{argument}, nullptr, result);
}

CallResult Host::call(int slot, const std::vector<Value>& args, CallSite* site,
                      const ResultSpec& resultSpec) {
    Impl& h = *impl_;
    CallResult r;
    if (h.table == nullptr || !h.session) {
        r.error = "no module is bound to this host";
        return r;
    }
    // Slots count from 1 to FunctionTableSlots; 0 and anything past the table are refused before
    // it is indexed.
    if (slot < 1 || slot > lix::FunctionTableSlots) {
        r.error = "slot " + std::to_string(slot) + " does not exist";
        return r;
    }
    void* entry = h.table[slot];
    if (entry == nullptr) {
        r.error = std::string(slotName(slot)) + " is not built";
        return r;
    }
    const lix::SlotRow& row = *lix::SlotRowOf(slot);  // the slot is in range
    const Shape shape = shapeOf(row);
    // Direct entries are handed values[0] itself, so exactly one Text argument is required.
    if (shape == Shape::Direct && (args.size() != 1 || args[0].kind != Value::Kind::Text)) {
        r.error = std::string(slotName(slot)) + " takes one character argument";
        return r;
    }

    CallSite single;
    CallSite& s = site != nullptr ? *site : single;
    // Held until return, so reading back also happens under the binding. When refused, nothing has
    // been allocated yet.
    const CallScope scope(*this, slot, s.session);
    if (!scope.ok()) {
        r.error = scope.error();
        return r;
    }
    Session& session = s.session != nullptr ? *s.session : *h.session;

    // Everything the call is handed lives in this pool and is checked when it goes.
    GuardedPool memory("call memory of " + std::string(slotName(slot)), h.failures, h.violations);

    const int n = static_cast<int>(args.size());
    const std::size_t blockBytes = lix::argumentBlockSize(n);
    lix::ArgumentBlock* block;
    // Site kinds whose state persists keep the block in the CallSite and reuse it, zeroing it only
    // when the argument count changes its size; siteState is whatever the last call left. Other
    // calls get a fresh block in call memory with state 0.
    if (lix::siteStatePersists(s.kind)) {
        if (s.block_.size() != blockBytes) s.block_.assign(blockBytes, 0);
        block = reinterpret_cast<lix::ArgumentBlock*>(s.block_.data());
        block->siteState = s.state_;
    } else {
        block = static_cast<lix::ArgumentBlock*>(memory.allocate(blockBytes, false));
        block->siteState = 0;
    }
    block->context = session.context();
    block->form = s.form;
    block->siteKind = s.kind;
    block->argCount = n;

    lix::ArgumentEntry* entries = lix::argumentEntries(block);
    std::vector<lix::CharacterValue*> values(args.size(), nullptr);
    std::vector<double*> numbers(args.size(), nullptr);
    for (int i = 0; i < n; ++i) {
        const Value& v = args[i];
        lix::ArgumentEntry& e = entries[i];
        // An argument that is neither Number nor Text goes in with kind 0 and a null value.
        e.kind = 0;
        e.marks = 0;
        e.value = nullptr;
        if (v.kind == Value::Kind::Number) {
            auto* d = static_cast<double*>(memory.allocate(sizeof(double), false));
            *d = v.number;
            e.kind = lix::ArgKind::Numeric;
            e.value = numbers[i] = d;
        } else if (v.kind == Value::Kind::Text) {
            auto* cv = static_cast<lix::CharacterValue*>(
                memory.allocate(sizeof(lix::CharacterValue), false));
            const auto length = static_cast<std::int64_t>(v.bytes.size());
            // A negative maxLength means the value's own length: "abc" with maxLength -1 is given
            // 3.
            cv->maxLength = v.maxLength < 0 ? length : v.maxLength;
            cv->length = length;
            // A non-negative allocated makes the value growable: it carries the call pool's record
            // and its allocation size.
            if (v.allocated >= 0) {
                cv->pool = memory.record();
                cv->allocated = v.allocated;
            }
            if (!v.nullData) {
                // The block is the larger of the declared room and the bytes held, so every byte
                // fits: 5 bytes with maxLength 3 and no allocation get a 5-byte block.
                const std::int64_t declared = v.allocated >= 0 ? v.allocated : cv->maxLength;
                const std::int64_t room = declared > length ? declared : length;
                cv->data = static_cast<std::uint8_t*>(
                    memory.allocate(static_cast<std::uint64_t>(room), false));
                std::memcpy(cv->data, v.bytes.data(), v.bytes.size());
            }
            // When the value does not say, it counts as encoded exactly when the host runs UTF-8.
            const bool encoded = v.encoded.value_or(h.config.encoding == Encoding::Utf8);
            e.kind = static_cast<std::uint8_t>(lix::ArgKind::Character |
                                               (encoded ? lix::ArgKind::Encoded : 0));
            e.value = values[i] = cv;
        }
    }

    // The result.
    lix::CharacterValue* buffer = nullptr;
    double* number = nullptr;
    void* resultPointer = nullptr;
    // Only the call form has a target. When that target is a Text argument, the entry writes its
    // result into that argument's value.
    const int target = block->form == lix::Form::Call ? row.callTarget : -1;
    const bool targetIsResult = target >= 0 && target < n && values[target] != nullptr;
    if (shape == Shape::Numeric) {
        number = static_cast<double*>(memory.allocate(sizeof(double), false));
        // The result is read back below only if these bits have changed.
        std::memcpy(number, &PoisonBits, sizeof PoisonBits);
        resultPointer = number;
    } else if (targetIsResult) {
        buffer = values[target];
        // With nullResult the entry is handed null, yet the buffer is still read back afterwards.
        resultPointer = resultSpec.nullResult ? nullptr : buffer;
    } else {
        buffer = static_cast<lix::CharacterValue*>(memory.allocate(sizeof(lix::CharacterValue), false));
        buffer->maxLength = resultSpec.maxLength;
        if (resultSpec.growable) {
            buffer->pool = memory.record();
            // The whole maxLength is allocated up front only when the spec asks for it and the
            // slot carries WholeRoom. With maxLength 200 and initialAllocated 16, that gives 200
            // bytes, else 16. An initial size of 0 or less allocates nothing.
            const bool wholeRoom = resultSpec.prepareWholeRoom && lix::HasFlag(row, lix::SlotFlag::WholeRoom);
            const std::int64_t initial = wholeRoom ? resultSpec.maxLength : resultSpec.initialAllocated;
            if (initial > 0) {
                if (!resultSpec.nullData) {
                    buffer->data = static_cast<std::uint8_t*>(
                        memory.allocate(static_cast<std::uint64_t>(initial), false));
                }
                buffer->allocated = initial;
            }
        } else if (!resultSpec.nullData) {
            buffer->data = static_cast<std::uint8_t*>(
                memory.allocate(static_cast<std::uint64_t>(resultSpec.maxLength > 0 ? resultSpec.maxLength : 0), false));
        }
        resultPointer = resultSpec.nullResult ? nullptr : buffer;
    }

    // The call.
    MessageLog::Capture capture(h.log);
    ScratchArena& scratch = h.scratch.arena();
    // After the call the arena must be back at this mark, and it is reset there either way.
    const ScratchArena::Snapshot scratchBefore = scratch.snapshot();
    volatile std::uint32_t status = 0;
    std::int64_t fatalCode = 0;
    r.fatal = h.runGuarded([&] {
        if (shape == Shape::Direct) {
            status = reinterpret_cast<lix::DirectEntry>(entry)(values[0], buffer);
        } else if (shape == Shape::Numeric) {
            status = reinterpret_cast<lix::NumericEntry>(entry)(block, number);
        } else {
            status = reinterpret_cast<lix::CharacterEntry>(entry)(
                block, static_cast<lix::CharacterValue*>(resultPointer));
        }
    }, fatalCode);
    r.status = r.fatal ? 0 : status;
    r.fatalCode = r.fatal ? fatalCode : 0;
    // Fatal calls are not held to the mark, since they left through the jump point.
    if (!r.fatal && !scratch.releasedTo(scratchBefore))
        h.violations.add(std::string(slotName(slot)) + " did not release the scratch pool to its mark");
    scratch.resetTo(scratchBefore);
    // Saved even after a fatal call, so a persistent site keeps what its block last held.
    s.state_ = block->siteState;

    // Read everything back.
    auto bytesOf = [&](const lix::CharacterValue* cv, const char* what) {
        // Reads no further than the block the call pool reports. A length of 10 in an 8-byte block
        // is recorded as a violation, and only 8 bytes are read. A negative block size skips the
        // check.
        if (cv->data == nullptr || cv->length <= 0) return std::string();
        const std::int64_t physical = memory.blockSize(cv->data);
        std::int64_t length = cv->length;
        if (physical >= 0 && length > physical) {
            h.violations.add(std::string(slotName(slot)) + ": " + what + " length " +
                             std::to_string(length) + " runs past its " + std::to_string(physical) +
                             "-byte block");
            length = physical;
        }
        return std::string(reinterpret_cast<const char*>(cv->data), static_cast<std::size_t>(length));
    };
    for (int i = 0; i < n; ++i)
        if (entries[i].marks & lix::MarkAtFault) r.marks.push_back(i);
    r.messages = std::move(capture.messages());
    // The inputs are copied, then numbers, bytes, maxLength and, for growable values, allocated
    // are replaced by what the entry left.
    r.arguments = args;
    for (int i = 0; i < n; ++i) {
        if (numbers[i] != nullptr) r.arguments[i].number = *numbers[i];
        if (values[i] != nullptr) {
            r.arguments[i].bytes = bytesOf(values[i], "argument");
            r.arguments[i].maxLength = values[i]->maxLength;
            if (values[i]->pool != nullptr) r.arguments[i].allocated = values[i]->allocated;
        }
    }
    if (number != nullptr) {
        std::uint64_t bits;
        std::memcpy(&bits, number, sizeof bits);
        if (bits != PoisonBits) r.number = *number;
    }
    // For a slot flagged ResultInArguments, in any form but Function, the result comes back only
    // through the arguments.
    const bool resultInArguments =
        lix::HasFlag(row, lix::SlotFlag::ResultInArguments) && block->form != lix::Form::Function;
    // Nothing is read from the buffer after a fatal call or for a None shape.
    if (buffer != nullptr && shape != Shape::None && !resultInArguments && !r.fatal) {
        r.text = bytesOf(buffer, "result");
        r.resultLength = buffer->length;
        r.resultAllocated = buffer->allocated;
    }
    return r;
}

}  // namespace hostsim
