// SPDX-License-Identifier: MIT
// Interruptions on POSIX systems: SIGINT, SIGTERM and SIGHUP.
#ifndef _WIN32

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/interruptions.h"
#include "temporary-slots.h"

namespace zqx::platform {

namespace {

void handleInterruption(int signal) { noteInterruption(signal); }

sigset_t interruptionSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
  return signals;
}

extern "C" void removeTemporariesAndEnd(int signalNumber) {
  const int savedErrno = errno;
  for (TemporarySlot& slot : temporaries) {
    if (slot.used.load(std::memory_order_acquire)) ::unlink(slot.path);
  }
  // Ends as the signal would have, so the caller sees the customary status.
  ::signal(signalNumber, SIG_DFL);
  ::raise(signalNumber);
  errno = savedErrno;
}

}  // namespace

void catchInterruptions() {
  struct sigaction action {};
  action.sa_handler = handleInterruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a call waiting for input returns EINTR
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void leaveInterruptionsToMainThread() noexcept {
  const sigset_t signals = interruptionSignals();
  (void)::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

void startWithoutInterruptions(const std::function<void()>& start) {
  const sigset_t signals = interruptionSignals();
  sigset_t before;
  (void)::pthread_sigmask(SIG_BLOCK, &signals, &before);
  try {
    start();
  } catch (...) {
    (void)::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    throw;
  }
  (void)::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void removeTemporariesOnInterruption() {
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP}) {
    // A signal ignored by the parent (nohup) stays ignored.
    struct sigaction previous {};
    if (::sigaction(signalNumber, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signalNumber, &action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace zqx::platform

#endif  // _WIN32
