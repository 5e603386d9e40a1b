// SPDX-License-Identifier: MIT
// The record of an interruption of the run, and the slots of the files an
// interruption removes.
#include "platform/interruptions.h"

#include <algorithm>
#include <atomic>
#include <csignal>

#include "temporary-slots.h"

namespace zqx::platform {

namespace {

// The interrupting signal, how many have arrived, and how many the run has
// answered with its report: a write gives up, before it starts or when it was
// waiting, while one is unanswered, so that a signal that arrives between the
// run's check and its next write to a full pipe does not leave it waiting.
// Writes that complete the records after the report go on.
volatile std::sig_atomic_t caughtSignal = 0;
std::atomic<unsigned> signalsCaught{0};
std::atomic<unsigned> signalsAnswered{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);

}  // namespace

bool interruptionUnanswered() {
  return signalsCaught.load(std::memory_order_relaxed) != signalsAnswered.load(std::memory_order_relaxed);
}

unsigned interruptionsSoFar() { return signalsCaught.load(std::memory_order_relaxed); }

void noteInterruption(int signal) noexcept {
  caughtSignal = signal;
  signalsCaught.fetch_add(1, std::memory_order_relaxed);
}

int interruption() { return caughtSignal; }

void answerInterruption() {
  signalsAnswered.store(signalsCaught.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

int interruptedExitStatus() { return 128 + caughtSignal; }

void setInterruptionForTesting(int signal) {
  caughtSignal = signal;
  if (signal != 0) signalsCaught.fetch_add(1, std::memory_order_relaxed);
  if (signal == 0) answerInterruption();
}

TemporarySlot temporaries[TemporarySlots];

int rememberTemporary(const std::filesystem::path& path) {
  const std::filesystem::path::string_type& text = path.native();
  if (text.empty() || text.size() >= TemporaryPathMax) return -1;
  for (int i = 0; i < TemporarySlots; ++i) {
    TemporarySlot& slot = temporaries[i];
    if (slot.used.load(std::memory_order_relaxed)) continue;
    std::copy_n(text.c_str(), text.size() + 1, slot.path);
    slot.used.store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void forgetTemporary(int slot) noexcept {
  if (slot >= 0 && slot < TemporarySlots) temporaries[slot].used.store(false, std::memory_order_release);
}

}  // namespace zqx::platform
