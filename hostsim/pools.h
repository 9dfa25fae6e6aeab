// Host memory as the module sees it: guarded HostPools that hand out
// zero-filled blocks, the mark-and-release ScratchPool with storage of its
// own for every thread, and the shared allocation-failure switch that lets a
// test fail the nth allocation. All of it may be used from many threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/records.h"

namespace hostsim {

// Bytes behind every block that must still hold GuardByte when it is released.
inline constexpr std::size_t GuardBytes = 16;
inline constexpr std::uint8_t GuardByte = 0xFD;

// Counts the allocations the module asks for and fails the one a test chose.
// Allocations from all threads count, in the order they reach the switch.
class AllocationFailures {
public:
    // The nth counted allocation from now (1 = the next) fails; with
    // fromThenOn, every later one fails too.
    void failAt(long nth, bool fromThenOn);
    void clear();
    // Counts one allocation; true when it must fail.
    bool nextFails();

private:
    // Set while a failure is pending or under way; unset, an allocation
    // needs no lock to know it succeeds.
    std::atomic<bool> armed_{false};
    std::mutex lock_;
    long countdown_ = 0;
    bool fromThenOn_ = false;
    bool failing_ = false;
};

// Where overruns and misuse of host memory are written down.
class ViolationLog {
public:
    void add(std::string violation);
    std::size_t size() const;
    std::vector<std::string> all() const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> entries_;
};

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
    std::size_t liveBlocks() const;
    // Checks every live block's guard without releasing it.
    void checkGuards();

private:
    void checkAndFree(std::uint8_t* data, std::size_t size, const char* when);

    lix::HostPool record_{};  // reserved[0] points back here
    std::string name_;
    AllocationFailures& failures_;
    ViolationLog& violations_;
    mutable std::mutex lock_;  // over blocks_: calls of one session share its pool
    std::map<std::uint8_t*, std::size_t> blocks_;
};

// One thread's scratch storage. With the fast path, chunks of ChunkDataSize
// bytes: small requests are carved from the current chunk (by the module
// itself when the arena is shown to it, else by the allocate service);
// requests that do not fit get a fresh chunk, or a separate block when they
// are larger than a chunk. Without it (guarding every block), the current
// chunk never has free bytes, so every request reaches the allocate service,
// is counted for failure injection, and gets a chunk of its own whose data
// area is exactly the request, with a poisoned guard right behind it.
// release(mark) frees everything handed out after the mark; a null mark frees
// everything.
class ScratchArena {
public:
    static constexpr std::uint32_t ChunkDataSize = 16384;

    // `shown`, when given, is the ScratchPool record through which the module
    // sees this arena's current chunk.
    ScratchArena(AllocationFailures& failures, ViolationLog& violations, bool fastPath,
                 lix::ScratchPool* shown);
    ~ScratchArena();
    ScratchArena(const ScratchArena&) = delete;
    ScratchArena& operator=(const ScratchArena&) = delete;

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
    lix::ScratchChunk* current() const { return current_; }

private:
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
    void setCurrent(lix::ScratchChunk* chunk);

    AllocationFailures& failures_;
    ViolationLog& violations_;
    bool fastPath_;
    lix::ScratchPool* shown_;
    lix::ScratchChunk* current_ = nullptr;
    std::vector<Piece> pieces_;
};

// The host's ScratchPool: the record the root record points to, and the
// arenas behind it. The module reads the record's current chunk and marks
// from one process-wide record, so only one thread can be shown a chunk. A
// pool served per thread therefore shows none: the module's mark is null,
// each of its requests reaches the allocate service, and its release the
// release service, and both serve the calling thread's own arena (a null
// mark gives back everything that thread took). A pool that is not served
// per thread shows its one arena's chunk, and the module carves from it
// itself: one thread at a time.
// Fork: the lock over every scratch service (which a thread's end takes to
// give its storage back) held across it, made anew in the child.
void holdScratchServicesForFork();
void scratchServicesAfterFork(bool child);

class ScratchService {
public:
    ScratchService(AllocationFailures& failures, ViolationLog& violations, bool fastPath, bool perThread);
    ~ScratchService();
    ScratchService(const ScratchService&) = delete;
    ScratchService& operator=(const ScratchService&) = delete;

    lix::ScratchPool* record() { return &record_.pool; }
    bool perThread() const { return perThread_; }
    // The calling thread's arena (the one arena when it is shown).
    ScratchArena& arena();
    // Gives every arena's storage back, checking its guards.
    void releaseAll();

private:
    friend struct ThreadArenas;
    struct Record {
        lix::ScratchPool pool;
        ScratchService* owner;
    };
    ScratchArena& claimArena();
    void giveBack(ScratchArena* arena);
    std::unique_ptr<ScratchArena> makeArena();

    Record record_{};
    AllocationFailures& failures_;
    ViolationLog& violations_;
    bool fastPath_;
    bool perThread_;
    std::uint64_t serial_;  // tells this service from an earlier one at the same address
    std::mutex lock_;       // over the arenas
    std::vector<std::unique_ptr<ScratchArena>> arenas_;
    std::vector<ScratchArena*> idle_;  // arenas of threads that ended
    ScratchArena* shared_ = nullptr;   // the arena shown when not per thread
};

}  // namespace hostsim
