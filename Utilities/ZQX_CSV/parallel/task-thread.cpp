// SPDX-License-Identifier: MIT
// The worker thread that runs the main thread's tasks one at a time.
#include "parallel/task-thread.h"

#include <system_error>
#include <utility>

#include "parallel/run-threads.h"

namespace zqx2csv {

void TaskThread::start(std::function<void()> task) {
  if (!thread_.joinable()) {
    try {
      thread_ = startWorker([this] { loop(); });
    } catch (const std::exception&) {
      task();  // no thread to be had: the task runs here
      return;
    }
  }
  {
    const std::lock_guard hold(lock_);
    task_ = std::move(task);
    pending_ = true;
  }
  changed_.notify_all();
}

void TaskThread::wait() {
  std::unique_lock hold(lock_);
  changed_.wait(hold, [this] { return !pending_; });
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

void TaskThread::stop() noexcept {
  if (!thread_.joinable()) return;
  {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [this] { return !pending_; });
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void TaskThread::loop() {
  std::unique_lock hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return pending_ || stopping_; });
    if (!pending_) return;
    hold.unlock();
    std::exception_ptr failure;
    try {
      task_();
    } catch (...) {
      failure = std::current_exception();
    }
    hold.lock();
    failure_ = failure;
    pending_ = false;
    changed_.notify_all();
  }
}

}  // namespace zqx2csv
