/*
 * Records issued messages in one mutex-guarded list, and also copies each into the calling
 * thread's live captures of the same log, which form a per-thread stack.
 */
#include "hostsim/message_log.h"

#include <utility>

namespace hostsim {
namespace {

// The innermost capture of the calling thread.
thread_local MessageLog::Capture* innermost = nullptr;

}  // namespace

void MessageLog::add(IssuedMessage message) {
    for (Capture* c = innermost; c != nullptr; c = c->outer_)
        if (c->log_ == this) c->messages_.push_back(message);
    std::lock_guard<std::mutex> hold(lock_);
    messages_.push_back(std::move(message));
}

std::vector<IssuedMessage> MessageLog::copy() const {
    std::lock_guard<std::mutex> hold(lock_);
    return messages_;
}

void MessageLog::clear() {
    std::lock_guard<std::mutex> hold(lock_);
    messages_.clear();
}

std::size_t MessageLog::size() const {
    std::lock_guard<std::mutex> hold(lock_);
    return messages_.size();
}

// Pushes this capture on the thread's chain; the destructor pops it, so captures must end in
// reverse order of creation.
MessageLog::Capture::Capture(MessageLog& log) : log_(&log), outer_(innermost) { innermost = this; }

MessageLog::Capture::~Capture() { innermost = outer_; }

}  // namespace hostsim
