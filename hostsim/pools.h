// Host memory as the module sees it: guarded HostPools that hand out
// zero-filled blocks, the mark-and-release ScratchPool, and the shared
// allocation-failure switch that lets a test fail the nth allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/records.h"

namespace hostsim {

// Bytes behind every block that must still hold GuardByte when it is released.
inline constexpr std::size_t GuardBytes = 16;
inline constexpr std::uint8_t GuardByte = 0xFD;

// Counts the allocations the module asks for and fails the one a test chose.
class AllocationFailures {
public:
    // The nth counted allocation from now (1 = the next) fails; with
    // fromThenOn, every later one fails too.
    void failAt(long nth, bool fromThenOn);
    void clear();
    // Counts one allocation; true when it must fail.
    bool nextFails();

private:
    long countdown_ = 0;
    bool fromThenOn_ = false;
    bool failing_ = false;
};

// Where overruns and misuse of host memory are written down.
using ViolationLog = std::vector<std::string>;

// A raw guarded block: `size` usable bytes, zero-filled, GuardBytes of guard.
std::uint8_t* allocateGuarded(std::size_t size);
// Checks the guard behind a block; false when it was overwritten.
bool guardIntact(const std::uint8_t* data, std::size_t size);
void freeGuarded(std::uint8_t* data, std::size_t size);

// A HostPool. The module reaches it through record(); the host uses the
// member functions directly (uncounted, so failure injection only hits the
// module's own requests).
class GuardedPool {
public:
    GuardedPool(std::string name, AllocationFailures& failures, ViolationLog& violations);
    ~GuardedPool();
    GuardedPool(const GuardedPool&) = delete;
    GuardedPool& operator=(const GuardedPool&) = delete;

    lix::HostPool* record() { return &record_; }
    static GuardedPool* of(lix::HostPool* pool);
    const std::string& name() const { return name_; }

    void* allocate(std::uint64_t size, bool counted);
    void* reallocate(void* block, std::uint64_t newSize, bool counted);
    void release(void* block);
    // Releases every block, checking each guard.
    void releaseAll();
    // The usable size of a block of this pool, or -1.
    std::int64_t blockSize(const void* block) const;
    std::size_t liveBlocks() const { return blocks_.size(); }
    // Checks every live block's guard without releasing it.
    void checkGuards();

private:
    void checkAndFree(std::uint8_t* data, std::size_t size, const char* when);

    lix::HostPool record_{};  // reserved[0] points back here
    std::string name_;
    AllocationFailures& failures_;
    ViolationLog& violations_;
    std::map<std::uint8_t*, std::size_t> blocks_;
};

// The ScratchPool. With the fast path, chunks of ChunkDataSize bytes: the
// module serves small requests from the current chunk itself; requests it
// cannot serve get a fresh chunk, or a separate block when they are larger
// than a chunk. Without it (guarding every block), the current chunk never
// has free bytes, so every request reaches the allocate service, is counted
// for failure injection, and gets a chunk of its own whose data area is
// exactly the request, with a poisoned guard right behind it.
// release(mark) frees everything handed out after the mark.
class ScratchArena {
public:
    static constexpr std::uint32_t ChunkDataSize = 16384;

    ScratchArena(AllocationFailures& failures, ViolationLog& violations, bool fastPath);
    ~ScratchArena();
    ScratchArena(const ScratchArena&) = delete;
    ScratchArena& operator=(const ScratchArena&) = delete;

    lix::ScratchPool* record() { return &record_.pool; }

    void* allocate(std::uint64_t size);
    void release(void* mark);

    // The state before a call, and the check that the module released back to it.
    struct Snapshot {
        std::size_t depth;
        std::uint8_t* nextFree;
    };
    Snapshot snapshot() const;
    bool releasedTo(const Snapshot& snapshot) const;
    void resetTo(const Snapshot& snapshot);
    // Chunks and separate blocks above the first chunk.
    std::size_t depth() const { return pieces_.size() - 1; }

private:
    struct Record {
        lix::ScratchPool pool;
        ScratchArena* owner;
    };
    struct Piece {
        std::uint8_t* memory;  // a chunk's header, or a separate block's data
        std::size_t size;      // bytes before the guard
        bool chunk;
        void* link;            // a chunk's link, checked when it goes
    };
    static lix::ScratchChunk* chunkOf(const Piece& piece) {
        return reinterpret_cast<lix::ScratchChunk*>(piece.memory);
    }
    static std::uint8_t* dataOf(const Piece& piece) { return piece.memory + lix::ScratchChunkDataOffset; }
    static std::uint8_t* endOf(const Piece& piece) { return piece.memory + piece.size; }
    // A chunk with a data area of dataSize bytes, made current; with
    // full, its free bytes are already used up.
    lix::ScratchChunk* newChunk(std::uint32_t dataSize, bool full);
    void popTo(std::size_t depth);
    void updateCurrent();

    Record record_{};
    AllocationFailures& failures_;
    ViolationLog& violations_;
    bool fastPath_;
    std::vector<Piece> pieces_;
};

}  // namespace hostsim
