// A shared lock whose writer goes first.
#pragma once

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace hostsim {

// Many hold it shared, one alone. One waiting to hold it alone stops those
// that come to hold it shared at the turnstile, so that holders following
// one another from many threads cannot keep it waiting. Calls hold the
// binding this way, and COMPGED calls their session's cost table.
class TurnstileLock {
public:
    void lock() {
        turnstile_.lock();
        switching_.store(true, std::memory_order_relaxed);
        calls_.lock();
    }
    void unlock() {
        calls_.unlock();
        switching_.store(false, std::memory_order_relaxed);
        turnstile_.unlock();
    }
    void lock_shared() {
        if (switching_.load(std::memory_order_relaxed)) std::lock_guard<std::mutex> wait(turnstile_);
        calls_.lock_shared();
    }
    void unlock_shared() { calls_.unlock_shared(); }
    // From alone to shared with no other holder alone in between: the
    // turnstile stays taken until this holds it shared, so only holders
    // that share it get in meanwhile.
    void unlock_and_lock_shared() {
        calls_.unlock();
        calls_.lock_shared();
        switching_.store(false, std::memory_order_relaxed);
        turnstile_.unlock();
    }

private:
    std::mutex turnstile_;
    std::atomic<bool> switching_{false};
    std::shared_mutex calls_;
};

}  // namespace hostsim
