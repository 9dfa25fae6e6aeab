#include "python/crew.h"

namespace lixpy {

Crew::Crew(int members) {
    for (int m = 1; m < members; ++m) helpers_.emplace_back([this, m] { serve(m); });
}

Crew::~Crew() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        ending_ = true;
    }
    start_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

void Crew::run(const std::function<void(int)>& job) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        job_ = &job;
        busy_ = static_cast<int>(helpers_.size());
        ++round_;
    }
    start_.notify_all();
    job(0);
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [&] { return busy_ == 0; });
    job_ = nullptr;
}

void Crew::serve(int member) {
    std::uint64_t seen = 0;
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        start_.wait(hold, [&] { return ending_ || round_ != seen; });
        if (ending_) return;
        seen = round_;
        const std::function<void(int)>& job = *job_;
        hold.unlock();
        job(member);
        hold.lock();
        if (--busy_ == 0) done_.notify_one();
    }
}

int workerCount(int asked) {
    if (asked != -1) return asked;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(cores);
}

}  // namespace lixpy
