// SPDX-License-Identifier: MIT
// The run's thread count and its worker threads.
#include "parallel/run-threads.h"

#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <vector>

#include "numeric/floating-point-environment.h"
#include "platform/interruptions.h"
#include "platform/process.h"

namespace platform = zqx::platform;

namespace zqx2csv {

namespace {

// Zero means no count is fixed; setRunThreads stores a negative count as zero too.
std::atomic<int> fixedThreads{0};

}  // namespace

int runThreads() {
  const int fixed = fixedThreads.load(std::memory_order_relaxed);
  if (fixed > 0) return fixed;
  // Asked once, at the first call that finds no fixed count, then kept for the run.
  static const int available = static_cast<int>(platform::availableProcessors());
  return available;
}

void setRunThreads(int threads) { fixedThreads.store(threads > 0 ? threads : 0, std::memory_order_relaxed); }

std::thread startWorker(std::function<void()> work) {
  std::thread worker;
  platform::startWithoutInterruptions([&] {
    worker = std::thread([work = std::move(work)] {
      platform::leaveInterruptionsToMainThread();
      // The control register belongs to each thread, so it is set here before work computes
      // anything.
      setFloatingPointEnvironment();
      work();
    });
  });
  return worker;
}

void runOnThreads(int threads, const std::function<void(int worker)>& work) {
  std::mutex failureLock;
  std::exception_ptr failure;
  // An exception leaving a worker's thread function, or unwinding past unjoined threads from
  // worker 0, would end the process through std::terminate.
  const auto guarded = [&](int worker) {
    try {
      work(worker);
    } catch (...) {
      const std::lock_guard lock(failureLock);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> workers;
  for (int worker = 1; worker < threads; ++worker) {
    try {
      // Room for all workers (3 when threads is 4) comes first, so push_back never reallocates and
      // cannot fail while holding a running thread.
      workers.reserve(static_cast<std::size_t>(threads - 1));
      workers.push_back(startWorker([&guarded, worker] { guarded(worker); }));
    } catch (const std::exception&) {
      break;  // fewer workers share the same work
    }
  }
  guarded(0);
  for (std::thread& worker : workers) worker.join();
  // Every worker is joined by now, so failure is read without the lock.
  if (failure) std::rethrow_exception(failure);
}

}  // namespace zqx2csv
