// Helper threads for one vectorised call: each run of the crew hands every
// member, the calling thread as member 0, its share of the work.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lixpy {

class Crew {
public:
    // A crew of `members` threads, the caller's among them (members - 1 started).
    explicit Crew(int members);
    ~Crew();
    Crew(const Crew&) = delete;
    Crew& operator=(const Crew&) = delete;

    int members() const { return static_cast<int>(helpers_.size()) + 1; }

    // job(0) on this thread and job(1) ... on the helpers; returns once all
    // are done. job must not throw.
    void run(const std::function<void(int)>& job);

private:
    void serve(int member);

    std::mutex lock_;
    std::condition_variable start_;
    std::condition_variable done_;
    std::uint64_t round_ = 0;
    int busy_ = 0;
    bool ending_ = false;
    const std::function<void(int)>* job_ = nullptr;
    std::vector<std::thread> helpers_;
};

// The number of workers a call asked for: n as it is, -1 every core.
int workerCount(int asked);

}  // namespace lixpy
