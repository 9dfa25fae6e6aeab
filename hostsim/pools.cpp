#include "hostsim/pools.h"

#include <cstdlib>
#include <cstring>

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
    countdown_ = nth > 0 ? nth : 0;
    fromThenOn_ = fromThenOn;
    failing_ = false;
}

void AllocationFailures::clear() {
    countdown_ = 0;
    fromThenOn_ = false;
    failing_ = false;
}

bool AllocationFailures::nextFails() {
    if (failing_) return true;
    if (countdown_ == 0) return false;
    if (--countdown_ != 0) return false;
    failing_ = fromThenOn_;
    return true;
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
        violations_.push_back(name_ + ": allocation of " + std::to_string(size) + " bytes refused");
        return nullptr;
    }
    std::uint8_t* data = allocateGuarded(static_cast<std::size_t>(size));
    if (data == nullptr) return nullptr;
    blocks_.emplace(data, static_cast<std::size_t>(size));
    return data;
}

void* GuardedPool::reallocate(void* block, std::uint64_t newSize, bool counted) {
    if (block == nullptr) return allocate(newSize, counted);
    auto it = blocks_.find(static_cast<std::uint8_t*>(block));
    if (it == blocks_.end()) {
        violations_.push_back(name_ + ": reallocation of a block this pool did not hand out");
        return nullptr;
    }
    if (counted && failures_.nextFails()) return nullptr;
    const std::size_t oldSize = it->second;
    auto* moved = static_cast<std::uint8_t*>(allocate(newSize, false));
    if (moved == nullptr) return nullptr;
    std::memcpy(moved, block, oldSize < newSize ? oldSize : static_cast<std::size_t>(newSize));
    release(block);
    return moved;
}

void GuardedPool::release(void* block) {
    auto it = blocks_.find(static_cast<std::uint8_t*>(block));
    if (it == blocks_.end()) {
        violations_.push_back(name_ + ": release of a block this pool did not hand out");
        return;
    }
    checkAndFree(it->first, it->second, "at release");
    blocks_.erase(it);
}

void GuardedPool::releaseAll() {
    for (auto& [data, size] : blocks_) checkAndFree(data, size, "at the end of the pool");
    blocks_.clear();
}

void GuardedPool::checkGuards() {
    for (auto& [data, size] : blocks_)
        if (!guardIntact(data, size))
            violations_.push_back(name_ + ": write past the end of a " + std::to_string(size) +
                                  "-byte block, found in a check");
}

std::int64_t GuardedPool::blockSize(const void* block) const {
    auto it = blocks_.find(static_cast<std::uint8_t*>(const_cast<void*>(block)));
    return it == blocks_.end() ? -1 : static_cast<std::int64_t>(it->second);
}

void GuardedPool::checkAndFree(std::uint8_t* data, std::size_t size, const char* when) {
    if (!guardIntact(data, size))
        violations_.push_back(name_ + ": write past the end of a " + std::to_string(size) +
                              "-byte block, found " + when);
    freeGuarded(data, size);
}

// ---------------------------------------------------------- scratch pool

namespace {

ScratchArena* arenaOf(lix::ScratchPool* pool);

void* scratchAllocate(lix::ScratchPool* pool, std::uint64_t size, std::uint64_t) {
    return arenaOf(pool)->allocate(size);
}

void scratchRelease(lix::ScratchPool* pool, void* mark) { arenaOf(pool)->release(mark); }

}  // namespace

ScratchArena::ScratchArena(AllocationFailures& failures, ViolationLog& violations, bool fastPath)
    : failures_(failures), violations_(violations), fastPath_(fastPath) {
    record_.pool.allocate = &scratchAllocate;
    record_.pool.release = &scratchRelease;
    record_.owner = this;
    newChunk(fastPath_ ? ChunkDataSize : 0, !fastPath_);
}

ScratchArena::~ScratchArena() { popTo(0); }

namespace {
ScratchArena* arenaOf(lix::ScratchPool* pool) {
    struct Layout {
        lix::ScratchPool pool;
        ScratchArena* owner;
    };
    return reinterpret_cast<Layout*>(pool)->owner;
}
}  // namespace

lix::ScratchChunk* ScratchArena::newChunk(std::uint32_t dataSize, bool full) {
    const std::size_t size = lix::ScratchChunkDataOffset + std::size_t{dataSize};
    std::uint8_t* memory = allocateGuarded(size);
    auto* chunk = reinterpret_cast<lix::ScratchChunk*>(memory);
    chunk->link = pieces_.empty() ? nullptr : pieces_.back().memory;
    chunk->nextFree = memory + lix::ScratchChunkDataOffset + (full ? dataSize : 0);
    chunk->freeBytes = full ? 0 : dataSize;
    chunk->dataSize = dataSize;
    pieces_.push_back({memory, size, true, chunk->link});
    record_.pool.current = chunk;
    return chunk;
}

void* ScratchArena::allocate(std::uint64_t size) {
    if (failures_.nextFails()) return nullptr;
    if (size > LargestBlock) {
        violations_.push_back("scratch pool: request for " + std::to_string(size) + " bytes refused");
        return nullptr;
    }
    if (!fastPath_ && size < LargestBlock) {
        lix::ScratchChunk* chunk = newChunk(static_cast<std::uint32_t>(size), true);
        void* block = reinterpret_cast<std::uint8_t*>(chunk) + lix::ScratchChunkDataOffset;
        record_.pool.lastBlock = block;
        return block;
    }
    const std::uint64_t rounded = (size + 7) & ~std::uint64_t{7};
    if (rounded <= ChunkDataSize) {
        lix::ScratchChunk* chunk = newChunk(ChunkDataSize, false);
        void* block = chunk->nextFree;
        chunk->nextFree += rounded;
        chunk->freeBytes -= static_cast<std::uint32_t>(rounded);
        record_.pool.lastBlock = block;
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
    violations_.push_back("scratch pool: release to a mark the pool never handed out");
}

void ScratchArena::popTo(std::size_t depth) {
    while (pieces_.size() > depth) {
        Piece piece = pieces_.back();
        pieces_.pop_back();
        if (!guardIntact(piece.memory, piece.size))
            violations_.push_back(std::string("scratch pool: write past the end of a ") +
                                  (piece.chunk ? "chunk of " + std::to_string(piece.size - lix::ScratchChunkDataOffset)
                                               : "separate block of " + std::to_string(piece.size)) +
                                  " bytes");
        if (piece.chunk) {
            const lix::ScratchChunk* chunk = chunkOf(piece);
            if (chunk->link != piece.link || chunk->dataSize != piece.size - lix::ScratchChunkDataOffset)
                violations_.push_back("scratch pool: write over a chunk's header");
        }
        freeGuarded(piece.memory, piece.size);
    }
    updateCurrent();
}

void ScratchArena::updateCurrent() {
    record_.pool.current = nullptr;
    for (std::size_t i = pieces_.size(); i-- > 0;) {
        if (pieces_[i].chunk) {
            record_.pool.current = chunkOf(pieces_[i]);
            break;
        }
    }
}

ScratchArena::Snapshot ScratchArena::snapshot() const {
    return {pieces_.size(), record_.pool.current != nullptr ? record_.pool.current->nextFree : nullptr};
}

bool ScratchArena::releasedTo(const Snapshot& s) const {
    lix::ScratchChunk* chunk = record_.pool.current;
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
    lix::ScratchChunk* chunk = record_.pool.current;
    if (chunk != nullptr && s.nextFree != nullptr) {
        auto* end = reinterpret_cast<std::uint8_t*>(chunk) + lix::ScratchChunkDataOffset + chunk->dataSize;
        chunk->nextFree = s.nextFree;
        chunk->freeBytes = static_cast<std::uint32_t>(end - s.nextFree);
    }
}

}  // namespace hostsim
