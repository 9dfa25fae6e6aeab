/*
 * Creates and prepares random streams. CreateRandomStream takes a stream from the owner's pool and
 * then calls InitialiseStream. InitialiseStream selects a method through SelectMethod when the
 * requested name pointer differs from the current method's name. It then checks the seed and key
 * values, announces the method once per request, and calls SeedStream, which loads seed, stream
 * number and key into the method state through its operation table. The first problem code is kept
 * in the stream's status; later problems only add messages.
 */
#include "rng/random_stream.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "host/host.h"
#include "host/host_services.h"
#include "rng/method_selection.h"
#include "rng/murmur.h"
#include "rng/seed_sources.h"

namespace lix::rng {
namespace {

// SeedStream resets the three derived double fields to this value each time a stream is seeded.
constexpr double MinusPi = std::bit_cast<double>(MinusPiBits);

// Keeps the first problem code of an initialisation.
void record(RandomStream* s, std::uint32_t code) noexcept {
    // Only the first nonzero code is kept; InitialiseStream clears status to 0 before any checks,
    // so each initialisation starts with a fresh code.
    if (s->status == 0) s->status = code;
}

// True when the method has at least one of the given flag bits, so either width of seed, key or
// stream counts.
bool takes(const GeneratorMethod* m, std::uint64_t flags) noexcept { return (m->flags & flags) != 0; }
constexpr std::uint64_t AnySeed = MethodFlag::Seed32 | MethodFlag::Seed64;
constexpr std::uint64_t AnyKey = MethodFlag::Key32 | MethodFlag::Key64;
constexpr std::uint64_t AnyStream = MethodFlag::Stream32 | MethodFlag::Stream64;

std::uint32_t low32(std::uint64_t x) noexcept { return static_cast<std::uint32_t>(x); }

// Packs key and stream number into one key value for methods that take a
// key but no stream number. A key or stream number too wide for its field is
// reported; the packed value is applied all the same.
void applyPackedKey(RandomStream* s, GeneratorMethod* m) noexcept {
    // For example, a 32-bit method with key 5 and stream 7 packs to (5 << 21) | 7 = 10485767. Keys
    // up to 1023 shifted by 21 still fit in the low 32 bits passed to key32.
    const bool narrow = m->outputBits <= 32;
    const unsigned keyShift = narrow ? 21 : 43;
    const std::uint64_t keyLimit = narrow ? 1023 : 0xFFFFF;
    const std::uint64_t streamLimit = (std::uint64_t{1} << keyShift) - 1;
    if (s->key > keyLimit) {
        record(s, StreamStatus::KeyInvalid);
        IssueStreamMessage(StreamMessage::KeyTooLarge, s->key, keyLimit, s->methodWideName);
    }
    if (s->stream > streamLimit) {
        // The stream number would run into the key bits and select another stream's sequence.
        record(s, StreamStatus::KeyInvalid);
        IssueStreamMessage(StreamMessage::KeyTooLarge, s->stream, streamLimit, s->methodWideName);
    }
    // An oversized stream number is ORed in unchanged, so its high bits overlap the key field.
    const std::uint64_t packed = (s->key << keyShift) | s->stream;
    if (narrow) {
        if (m->operations.key32 != nullptr) m->operations.key32(s->state, low32(packed));
    } else if (m->operations.key64 != nullptr) {
        m->operations.key64(s->state, packed);
    }
}

}  // namespace

std::uint32_t SeedStream(RandomStream* s) noexcept {
    if (s == nullptr) return StreamStatus::NoStream;
    GeneratorMethod* m = s->method;
    const MethodOperations& op = m->operations;
    // Methods of 32 bits or fewer receive only the low 32 bits of seed, stream number and key.
    const bool narrow = m->outputBits <= 32;

    if (takes(m, AnySeed)) {
        if (narrow) {
            if (op.seed32 != nullptr) op.seed32(s->state, low32(s->seed));
        } else if (op.seed64 != nullptr) {
            op.seed64(s->state, s->seed);
        }
    }
    // Methods that take a stream number get the stream and the key separately; methods that take a
    // key but no stream get both packed into one key value.
    if (takes(m, AnyStream)) {
        if (narrow) {
            if (op.stream32 != nullptr) op.stream32(s->state, low32(s->stream));
            if (takes(m, AnyKey) && op.key32 != nullptr) op.key32(s->state, low32(s->key));
        } else {
            if (op.stream64 != nullptr) op.stream64(s->state, s->stream);
            if (takes(m, AnyKey) && op.key64 != nullptr) op.key64(s->state, s->key);
        }
    } else if (takes(m, AnyKey)) {
        applyPackedKey(s, m);
    }

    s->derived256 = MinusPi;
    s->derived328 = MinusPi;
    s->derived384 = MinusPi;
    s->derived376 = -2147483647;
    s->derivedFlag380 = 0;
    s->derivedFlag448 = 0;
    s->initialised = 1;
    // The only status SeedStream can add is from applyPackedKey; otherwise it returns the code
    // InitialiseStream left.
    return s->status;
}

std::uint32_t InitialiseStream(RandomStream* s) noexcept {
    if (s == nullptr) return StreamStatus::NoStream;
    // The width of the method in place before any new choice decides which
    // seed source a drawn seed comes from.
    const std::uint32_t previousBits =
        s->method != nullptr ? s->method->outputBits : s->embeddedMethod.outputBits;

    s->magic = StreamMagic;
    s->status = 0;
    if (s->messages == nullptr) s->messages = host::messageServices();
    if (s->method == nullptr) s->method = &s->embeddedMethod;
    GeneratorMethod* m = s->method;

    // Method choice.
    const void* requested = s->methodName;
    // Compares pointers, not text. Once a method is selected, methodName holds the method's own
    // name, so a later call with no new request skips selection.
    if (requested != static_cast<const void*>(m->name)) {
        s->methodName = m->name;
        if (requested != nullptr) {
            s->streamFlags |= StreamFlag::Requested;
            s->streamFlags &= ~StreamFlag::Announced;
        }
        s->status = SelectMethod(requested, -1, m, s->streamFlags);
        // Replaced by uniformNative at the end of InitialiseStream when the method provides one.
        s->generator = reinterpret_cast<void*>(m->operations.uniform);
        s->stateBytes = m->operations.stateSize != nullptr
                            ? static_cast<std::uint64_t>(m->operations.stateSize())
                            : 0;
        std::memcpy(s->methodWideName, m->wideName, sizeof s->methodWideName);
        s->initialised = 0;
    }

    // Seed.
    if (IsMissingPattern(s->seedValue)) s->seedValue = 0;
    const double x = s->seedValue;
    if (takes(m, AnySeed)) {
        // A seed of zero, whether given or produced by the conversion, draws a fresh seed from the
        // 64-bit or 32-bit source, chosen by the previous method's width.
        if (x != 0) s->seed = WrapToUint64(SeedFromDouble(x, m->maxSeed));  // NaN and infinities give 0
        if (s->seed == 0) {
            s->seed = previousBits > 32
                          ? SeedSource64()
                          : static_cast<std::uint64_t>(static_cast<std::int64_t>(SeedSource32()));
        } else if (s->seedValue != 0 && s->seedValue != static_cast<double>(s->seed)) {
            // Reports that the converted seed differs from the value asked for, for instance a
            // fractional or out-of-range value.
            IssueStreamMessage(StreamMessage::SeedReplaced, s->seedValue, m->maxSeed,
                               s->methodWideName, s->seed, s->seed);
        }
    } else if (x != 0 || s->seed != 0) {
        // The seed is kept in the stream even though the method cannot use it.
        record(s, StreamStatus::SeedNotTaken);
        IssueStreamMessage(StreamMessage::SeedIgnored, x != 0 ? x : static_cast<double>(s->seed),
                           s->methodWideName);
    }

    // Key.
    if (IsMissingPattern(s->keyValue)) s->keyValue = 0;
    const double k = s->keyValue;
    if (takes(m, AnyKey)) {
        // A NaN key fails the whole-number test and is reported. keyValue itself is never copied
        // into key here, and key is checked separately against maxKey.
        if (k < 0 || k > static_cast<double>(m->maxKey) || k != std::floor(k)) {
            record(s, StreamStatus::KeyInvalid);
            IssueStreamMessage(StreamMessage::KeyValueInvalid, k, m->maxKey, s->methodWideName);
        } else if (s->key > m->maxKey) {
            record(s, StreamStatus::KeyInvalid);
            IssueStreamMessage(StreamMessage::KeyTooLarge, s->key, m->maxKey, s->methodWideName);
        }
    } else if (k != 0 || s->key != 0) {
        record(s, StreamStatus::KeyNotTaken);
        IssueStreamMessage(StreamMessage::KeyIgnored, k != 0 ? k : static_cast<double>(s->key),
                           s->methodWideName);
    }

    // Announcement, once per requested method.
    if ((s->streamFlags & StreamFlag::Requested) != 0 &&
        (s->streamFlags & StreamFlag::Announced) == 0) {
        s->streamFlags |= StreamFlag::Announced;
        const char* text = takes(m, MethodFlag::Described) ? m->description : m->name;
        // The message form depends on which values are nonzero: key first, then seed.
        if (s->key != 0)
            IssueStreamMessage(StreamMessage::AnnounceSeedKey, text, s->seed, s->seed, s->key, s->key);
        else if (s->seed != 0)
            IssueStreamMessage(StreamMessage::AnnounceSeed, text, s->seed, s->seed);
        else
            IssueStreamMessage(StreamMessage::Announce, text, s->seed);
    }

    // The return value can be ignored because SeedStream records its problems in s->status
    // directly.
    SeedStream(s);
    s->seedCopy = s->seed;
    // Wide methods hash the full 64-bit seed and keep the low half; narrow methods hash only the
    // low 32 bits.
    s->seedHash = m->outputBits > 32 ? low32(fmix64(s->seed)) : fmix32(low32(s->seed));
    if (m->operations.uniformNative != nullptr)
        s->generator = reinterpret_cast<void*>(m->operations.uniformNative);
    return s->status;
}

RandomStream* AllocateRandomStream(void* owner, std::uint64_t seed, std::uint64_t key) noexcept {
    // When no owner is given and no root record or owner context exists, no stream is made and
    // null is returned.
    if (owner == nullptr) {
        // Without an owner the stream belongs to the host's own call context.
        RootRecord* root = host::rootRecord();
        if (root == nullptr) return nullptr;
        owner = root->ownerContext;
        if (owner == nullptr) return nullptr;
    }
    HostPool* pool = static_cast<CallContext*>(owner)->pool;
    auto* s = static_cast<RandomStream*>(
        host::poolAllocate(pool, RandomStreamBytes, PoolFlags::RandomStream));
    if (s == nullptr) return nullptr;
    s->owner = owner;
    s->method = &s->embeddedMethod;
    // The state and both state views start out pointing into the stream's own embedded storage.
    s->state = s->methodState;
    s->stateViews[0] = s->methodState;
    s->stateViews[1] = s->methodState;
    s->madeMarks[0] = 1;
    s->madeMarks[1] = 0;
    s->seed = seed;
    s->key = key;
    return s;
}

RandomStream* CreateRandomStream(void* owner, std::uint64_t seed, std::uint64_t key) noexcept {
    RandomStream* s = AllocateRandomStream(owner, seed, key);
    // The stream is returned even when initialisation reported problems; callers must read
    // s->status to see them.
    if (s != nullptr) InitialiseStream(s);
    return s;
}

}  // namespace lix::rng
