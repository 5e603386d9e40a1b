// SPDX-License-Identifier: MIT
#include "workbook/ordered-pieces.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace zqxworkbook {

// Runs `make` on workers and `take` on the caller over a ring of slots, piece i using slot i %
// window. One mutex guards the counters, the stop flag and the slots' done flags; one condition
// variable announces their changes. A worker claims an index, fills its slot outside the lock and
// sets done. The caller waits for each piece in turn, takes it, clears done and raises `taken`,
// which frees the slot for piece i + window.
void makeInOrder(std::int64_t count, int threads, const std::function<void(std::int64_t, DeflatedPiece&)>& make,
                 const std::function<void(std::int64_t, const DeflatedPiece&)>& take) {
  const auto oneByOne = [&] {
    DeflatedPiece piece;
    for (std::int64_t i = 0; i < count; ++i) {
      make(i, piece);
      take(i, piece);
    }
  };
  if (threads <= 1 || count <= 1) {
    oneByOne();
    return;
  }
  const std::int64_t window = static_cast<std::int64_t>(threads) + 2;
  struct Slot {
    DeflatedPiece piece;
    bool done = false;
    std::exception_ptr error;
  };
  std::vector<Slot> slots(static_cast<std::size_t>(window));
  std::mutex mutex;
  std::condition_variable changed;
  std::int64_t next = 0;   // the next piece a worker starts
  std::int64_t taken = 0;  // pieces the main thread has taken
  bool stop = false;

  const auto work = [&] {
    for (;;) {
      std::int64_t index;
      {
        std::unique_lock lock(mutex);
        // With 4 threads the window is 6: piece 6 shares slot 0 with piece 0, so it may start only
        // once `taken` is 1. When no piece is left to start, workers sleep here until finish sets
        // stop.
        changed.wait(lock, [&] { return stop || (next < count && next < taken + window); });
        if (stop || next >= count) return;
        index = next++;
      }
      Slot& slot = slots[static_cast<std::size_t>(index % window)];
      std::exception_ptr error;
      try {
        make(index, slot.piece);
      } catch (...) {
        // An exception leaving a thread would end the process, so it is kept in the slot and
        // rethrown by the caller at that piece's turn.
        error = std::current_exception();
      }
      {
        std::lock_guard lock(mutex);
        slot.error = error;
        slot.done = true;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  const auto finish = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& worker : workers) worker.join();
  };
  try {
    workers.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) {
      // A system that gives no more threads (its memory or process limits):
      // the pieces are made by the workers it gave, or one by one.
      try {
        workers.emplace_back(work);
      } catch (const std::system_error&) {
        break;
      }
    }
    if (workers.empty()) {
      finish();
      oneByOne();
      return;
    }
    for (std::int64_t i = 0; i < count; ++i) {
      Slot& slot = slots[static_cast<std::size_t>(i % window)];
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return slot.done; });
      }
      if (slot.error) std::rethrow_exception(slot.error);
      take(i, slot.piece);
      {
        std::lock_guard lock(mutex);
        slot.done = false;
        taken = i + 1;
      }
      changed.notify_all();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

}  // namespace zqxworkbook
