#include "hostsim/pools.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "hostsim/thread_object.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HOSTSIM_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(LIX_SANITIZE)
#ifndef HOSTSIM_ASAN
#define HOSTSIM_ASAN 1
#endif
#endif

#if defined(HOSTSIM_ASAN)
#include <sanitizer/asan_interface.h>
#define HOSTSIM_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define HOSTSIM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define HOSTSIM_POISON(p, n) ((void)(p), (void)(n))
#define HOSTSIM_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace hostsim {

// ------------------------------------------------------------- failures

void AllocationFailures::failAt(long nth, bool fromThenOn) {
    std::lock_guard<std::mutex> hold(lock_);
    countdown_ = nth > 0 ? nth : 0;
    fromThenOn_ = fromThenOn;
    failing_ = false;
    armed_.store(countdown_ != 0, std::memory_order_release);
}

void AllocationFailures::clear() {
    std::lock_guard<std::mutex> hold(lock_);
    countdown_ = 0;
    fromThenOn_ = false;
    failing_ = false;
    armed_.store(false, std::memory_order_release);
}

bool AllocationFailures::nextFails() {
    if (!armed_.load(std::memory_order_acquire)) return false;
    std::lock_guard<std::mutex> hold(lock_);
    if (failing_) return true;
    if (countdown_ == 0) return false;
    if (--countdown_ != 0) return false;
    failing_ = fromThenOn_;
    armed_.store(failing_, std::memory_order_release);
    return true;
}

void ViolationLog::add(std::string violation) {
    std::lock_guard<std::mutex> hold(lock_);
    entries_.push_back(std::move(violation));
}

std::size_t ViolationLog::size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return entries_.size();
}

std::vector<std::string> ViolationLog::all() const {
    std::lock_guard<std::mutex> hold(lock_);
    return entries_;
}

// -------------------------------------------------------- guarded blocks

// calloc hands large blocks out as fresh pages the system zero-fills when
// they are first touched, so a large room costs only what is written into
// it (the guard, and what the module writes).
std::uint8_t* allocateGuarded(std::size_t size) {
    auto* data = static_cast<std::uint8_t*>(std::calloc(size + GuardBytes, 1));
    if (data == nullptr) return nullptr;
    std::memset(data + size, GuardByte, GuardBytes);
    HOSTSIM_POISON(data + size, GuardBytes);
    return data;
}

bool guardIntact(const std::uint8_t* data, std::size_t size) {
    HOSTSIM_UNPOISON(data + size, GuardBytes);
    bool intact = true;
    for (std::size_t i = 0; i < GuardBytes; ++i) intact &= data[size + i] == GuardByte;
    HOSTSIM_POISON(data + size, GuardBytes);
    return intact;
}

void freeGuarded(std::uint8_t* data, std::size_t size) {
    HOSTSIM_UNPOISON(data + size, GuardBytes);
    std::free(data);
}

// ------------------------------------------------------------ host pools

namespace {

void* poolAllocate(lix::HostPool* pool, std::uint64_t size, std::uint32_t) {
    return GuardedPool::of(pool)->allocate(size, true);
}

void* poolReallocate(lix::HostPool* pool, void* block, std::uint64_t newSize, std::uint32_t) {
    return GuardedPool::of(pool)->reallocate(block, newSize, true);
}

// Requests beyond this are refused as a module fault rather than attempted.
constexpr std::uint64_t LargestBlock = std::uint64_t{1} << 32;

}  // namespace

GuardedPool::GuardedPool(std::string name, AllocationFailures& failures, ViolationLog& violations)
    : name_(std::move(name)), failures_(failures), violations_(violations) {
    record_.allocate = &poolAllocate;
    record_.reallocate = &poolReallocate;
    record_.reserved[0] = this;
}

GuardedPool::~GuardedPool() { releaseAll(); }

GuardedPool* GuardedPool::of(lix::HostPool* pool) {
    return static_cast<GuardedPool*>(pool->reserved[0]);
}

void* GuardedPool::allocate(std::uint64_t size, bool counted) {
    if (counted && failures_.nextFails()) return nullptr;
    if (size > LargestBlock) {
        violations_.add(name_ + ": allocation of " + std::to_string(size) + " bytes refused");
        return nullptr;
    }
    std::uint8_t* data = allocateGuarded(static_cast<std::size_t>(size));
    if (data == nullptr) return nullptr;
    std::lock_guard<std::mutex> hold(lock_);
    blocks_.emplace(data, static_cast<std::size_t>(size));
    return data;
}

void* GuardedPool::reallocate(void* block, std::uint64_t newSize, bool counted) {
    if (block == nullptr) return allocate(newSize, counted);
    const std::int64_t known = blockSize(block);
    if (known < 0) {
        violations_.add(name_ + ": reallocation of a block this pool did not hand out");
        return nullptr;
    }
    if (counted && failures_.nextFails()) return nullptr;
    const auto oldSize = static_cast<std::size_t>(known);
    auto* moved = static_cast<std::uint8_t*>(allocate(newSize, false));
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, oldSize < newSize ? oldSize : static_cast<std::size_t>(newSize));
    release(block);
    return moved;
}

void GuardedPool::release(void* block) {
    std::unique_lock<std::mutex> hold(lock_);
    auto it = blocks_.find(static_cast<std::uint8_t*>(block));
    if (it == blocks_.end()) {
        hold.unlock();
        violations_.add(name_ + ": release of a block this pool did not hand out");
        return;
    }
    const std::pair<std::uint8_t*, std::size_t> found = *it;
    blocks_.erase(it);
    hold.unlock();
    checkAndFree(found.first, found.second, "at release");
}

void GuardedPool::releaseAll() {
    std::map<std::uint8_t*, std::size_t> all;
    {
        std::lock_guard<std::mutex> hold(lock_);
        all.swap(blocks_);
    }
    for (auto& [data, size] : all) checkAndFree(data, size, "at the end of the pool");
}

void GuardedPool::checkGuards() {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& [data, size] : blocks_)
        if (!guardIntact(data, size))
            violations_.add(name_ + ": write past the end of a " + std::to_string(size) +
                            "-byte block, found in a check");
}

std::int64_t GuardedPool::blockSize(const void* block) const {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = blocks_.find(static_cast<std::uint8_t*>(const_cast<void*>(block)));
    return it == blocks_.end() ? -1 : static_cast<std::int64_t>(it->second);
}

std::size_t GuardedPool::liveBlocks() const {
    std::lock_guard<std::mutex> hold(lock_);
    return blocks_.size();
}

void GuardedPool::checkAndFree(std::uint8_t* data, std::size_t size, const char* when) {
    if (!guardIntact(data, size))
        violations_.add(name_ + ": write past the end of a " + std::to_string(size) +
                        "-byte block, found " + when);
    freeGuarded(data, size);
}

// ---------------------------------------------------------- scratch pool

ScratchArena::ScratchArena(AllocationFailures& failures, ViolationLog& violations, bool fastPath,
                           lix::ScratchPool* shown)
    : failures_(failures), violations_(violations), fastPath_(fastPath), shown_(shown) {
    newChunk(fastPath_ ? ChunkDataSize : 0, !fastPath_);
}

ScratchArena::~ScratchArena() { popTo(0); }

void ScratchArena::setCurrent(lix::ScratchChunk* chunk) {
    current_ = chunk;
    if (shown_ != nullptr) shown_->current = chunk;
}

lix::ScratchChunk* ScratchArena::newChunk(std::uint32_t dataSize, bool full) {
    const std::size_t size = lix::ScratchChunkDataOffset + std::size_t{dataSize};
    std::uint8_t* memory = allocateGuarded(size);
    auto* chunk = reinterpret_cast<lix::ScratchChunk*>(memory);
    chunk->link = pieces_.empty() ? nullptr : pieces_.back().memory;
    chunk->nextFree = memory + lix::ScratchChunkDataOffset + (full ? dataSize : 0);
    chunk->freeBytes = full ? 0 : dataSize;
    chunk->dataSize = dataSize;
    pieces_.push_back({memory, size, true, chunk->link});
    setCurrent(chunk);
    return chunk;
}

void* ScratchArena::allocate(std::uint64_t size) {
    if (failures_.nextFails()) return nullptr;
    if (size > LargestBlock) {
        violations_.add("scratch pool: request for " + std::to_string(size) + " bytes refused");
        return nullptr;
    }
    if (!fastPath_ && size < LargestBlock) {
        lix::ScratchChunk* chunk = newChunk(static_cast<std::uint32_t>(size), true);
        void* block = reinterpret_cast<std::uint8_t*>(chunk) + lix::ScratchChunkDataOffset;
        if (shown_ != nullptr) shown_->lastBlock = block;
        return block;
    }
    const std::uint64_t rounded = (size + 7) & ~std::uint64_t{7};
    if (rounded <= ChunkDataSize) {
        // A module shown the current chunk carves it itself, so a request
        // reaching here does not fit it; one that is not shown leaves all
        // its carving to this service.
        lix::ScratchChunk* chunk = current_;
        if (shown_ != nullptr || chunk == nullptr || chunk->freeBytes < rounded)
            chunk = newChunk(ChunkDataSize, false);
        void* block = chunk->nextFree;
        chunk->nextFree += rounded;
        chunk->freeBytes -= static_cast<std::uint32_t>(rounded);
        if (shown_ != nullptr) shown_->lastBlock = block;
        return block;
    }
    std::uint8_t* block = allocateGuarded(static_cast<std::size_t>(size));
    pieces_.push_back({block, static_cast<std::size_t>(size), false, nullptr});
    return block;
}

void ScratchArena::release(void* mark) {
    auto* at = static_cast<std::uint8_t*>(mark);
    if (at == nullptr) {
        popTo(1);
        const Piece& first = pieces_.front();
        lix::ScratchChunk* chunk = chunkOf(first);
        chunk->nextFree = fastPath_ ? dataOf(first) : endOf(first);
        chunk->freeBytes = static_cast<std::uint32_t>(endOf(first) - chunk->nextFree);
        updateCurrent();
        return;
    }
    for (std::size_t i = pieces_.size(); i-- > 0;) {
        const Piece& piece = pieces_[i];
        if (!piece.chunk) continue;
        if (at < dataOf(piece) || at > endOf(piece)) continue;
        popTo(i + 1);
        lix::ScratchChunk* chunk = chunkOf(pieces_.back());
        chunk->nextFree = at;
        chunk->freeBytes = static_cast<std::uint32_t>(endOf(pieces_.back()) - at);
        updateCurrent();
        return;
    }
    violations_.add("scratch pool: release to a mark the pool never handed out");
}

void ScratchArena::popTo(std::size_t depth) {
    while (pieces_.size() > depth) {
        Piece piece = pieces_.back();
        pieces_.pop_back();
        if (!guardIntact(piece.memory, piece.size))
            violations_.add(std::string("scratch pool: write past the end of a ") +
                            (piece.chunk ? "chunk of " + std::to_string(piece.size - lix::ScratchChunkDataOffset)
                                         : "separate block of " + std::to_string(piece.size)) +
                            " bytes");
        if (piece.chunk) {
            const lix::ScratchChunk* chunk = chunkOf(piece);
            if (chunk->link != piece.link || chunk->dataSize != piece.size - lix::ScratchChunkDataOffset)
                violations_.add("scratch pool: write over a chunk's header");
        }
        freeGuarded(piece.memory, piece.size);
    }
    updateCurrent();
}

void ScratchArena::updateCurrent() {
    lix::ScratchChunk* chunk = nullptr;
    for (std::size_t i = pieces_.size(); i-- > 0;) {
        if (pieces_[i].chunk) {
            chunk = chunkOf(pieces_[i]);
            break;
        }
    }
    setCurrent(chunk);
}

ScratchArena::Snapshot ScratchArena::snapshot() const {
    return {pieces_.size(), current_ != nullptr ? current_->nextFree : nullptr};
}

bool ScratchArena::releasedTo(const Snapshot& s) const {
    lix::ScratchChunk* chunk = current_;
    if (chunk == nullptr || chunk->nextFree != s.nextFree || pieces_.size() < s.depth) return false;
    // A separate block leaves the current chunk as it was, so a user's
    // release within that chunk leaves the block: the production pool gives
    // such blocks back when the call ends. Chunks above the mark are the
    // user's to release.
    for (std::size_t i = s.depth; i < pieces_.size(); ++i)
        if (pieces_[i].chunk || !fastPath_) return false;
    return true;
}

void ScratchArena::resetTo(const Snapshot& s) {
    popTo(s.depth);
    lix::ScratchChunk* chunk = current_;
    if (chunk != nullptr && s.nextFree != nullptr) {
        auto* end = reinterpret_cast<std::uint8_t*>(chunk) + lix::ScratchChunkDataOffset + chunk->dataSize;
        chunk->nextFree = s.nextFree;
        chunk->freeBytes = static_cast<std::uint32_t>(end - s.nextFree);
    }
}

// A thread finds its arena of a service in its own short list. The list
// names the service by address and serial number, so an entry left by a
// service that has ended never matches a later one at the same address;
// the services alive are listed by serial number, so that a thread that ends
// can give its arenas back to those still there.
namespace {

struct LiveServices {
    std::mutex lock;
    std::map<std::uint64_t, ScratchService*> bySerial;
};

// Never destroyed: hosts kept in statics may end after it would have been.
LiveServices& liveServices() {
    static auto* live = new LiveServices;
    return *live;
}

std::atomic<std::uint64_t> nextServiceSerial{1};

}  // namespace

void holdScratchServicesForFork() { liveServices().lock.lock(); }
void scratchServicesAfterFork(bool child) {
    if (child)
        new (&liveServices().lock) std::mutex;
    else
        liveServices().lock.unlock();
}

struct ThreadArenas {
    struct Entry {
        const ScratchService* service;
        std::uint64_t serial;
        ScratchArena* arena;
    };
    std::vector<Entry> entries;

    ~ThreadArenas() {
        LiveServices& live = liveServices();
        std::lock_guard<std::mutex> hold(live.lock);
        for (const Entry& e : entries) {
            auto it = live.bySerial.find(e.serial);
            if (it != live.bySerial.end()) it->second->giveBack(e.arena);
        }
    }
};

namespace {

// A thread that ends gives its arenas back, where its destructor runs (not
// on Windows: there a thread's arenas go when their service ends).
ThreadArenas& threadArenasOfThread() { return threadObject<ThreadArenas>(); }

ScratchService* serviceOf(lix::ScratchPool* pool) {
    struct Layout {
        lix::ScratchPool pool;
        ScratchService* owner;
    };
    return reinterpret_cast<Layout*>(pool)->owner;
}

void* scratchAllocate(lix::ScratchPool* pool, std::uint64_t size, std::uint64_t) {
    return serviceOf(pool)->arena().allocate(size);
}

void scratchRelease(lix::ScratchPool* pool, void* mark) { serviceOf(pool)->arena().release(mark); }

}  // namespace

ScratchService::ScratchService(AllocationFailures& failures, ViolationLog& violations, bool fastPath,
                               bool perThread)
    : failures_(failures),
      violations_(violations),
      fastPath_(fastPath),
      perThread_(perThread),
      serial_(nextServiceSerial.fetch_add(1)) {
    static_assert(offsetof(Record, owner) == sizeof(lix::ScratchPool));
    record_.pool.allocate = &scratchAllocate;
    record_.pool.release = &scratchRelease;
    record_.owner = this;
    if (!perThread_) {
        arenas_.push_back(std::make_unique<ScratchArena>(failures_, violations_, fastPath_, &record_.pool));
        shared_ = arenas_.back().get();
    }
    LiveServices& live = liveServices();
    std::lock_guard<std::mutex> hold(live.lock);
    live.bySerial.emplace(serial_, this);
}

ScratchService::~ScratchService() {
    LiveServices& live = liveServices();
    std::lock_guard<std::mutex> hold(live.lock);
    live.bySerial.erase(serial_);
}

ScratchArena& ScratchService::arena() {
    if (!perThread_) return *shared_;
    for (const ThreadArenas::Entry& e : threadArenasOfThread().entries)
        if (e.service == this && e.serial == serial_) return *e.arena;
    return claimArena();
}

ScratchArena& ScratchService::claimArena() {
    ScratchArena* arena;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!idle_.empty()) {
            arena = idle_.back();
            idle_.pop_back();
        } else {
            arenas_.push_back(std::make_unique<ScratchArena>(failures_, violations_, fastPath_, nullptr));
            arena = arenas_.back().get();
        }
    }
    // Entries of services that have ended go while the list is looked at.
    std::vector<ThreadArenas::Entry>& entries = threadArenasOfThread().entries;
    {
        LiveServices& live = liveServices();
        std::lock_guard<std::mutex> hold(live.lock);
        std::erase_if(entries, [&](const ThreadArenas::Entry& e) { return live.bySerial.count(e.serial) == 0; });
    }
    entries.push_back({this, serial_, arena});
    return *arena;
}

void ScratchService::giveBack(ScratchArena* arena) {
    arena->release(nullptr);
    std::lock_guard<std::mutex> hold(lock_);
    idle_.push_back(arena);
}

void ScratchService::releaseAll() {
    std::lock_guard<std::mutex> hold(lock_);
    for (const auto& arena : arenas_) arena->release(nullptr);
}

}  // namespace hostsim
