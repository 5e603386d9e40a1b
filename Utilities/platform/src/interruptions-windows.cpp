// SPDX-License-Identifier: MIT
// Interruptions on Windows: the console's control events.
#ifdef _WIN32

#include "windows-errors.h"

#include <csignal>

#include "platform/interruptions.h"
#include "temporary-slots.h"

namespace zqx::platform {

namespace {

// Ctrl-C counts as SIGINT (exit status 130); Ctrl-Break, closing the console,
// logging off and shutting down as SIGTERM. The run then stops at its next
// record and the handler returns, as a POSIX handler does.
BOOL WINAPI handleConsoleEvent(DWORD event) {
  noteInterruption(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
  return TRUE;
}

// The console handler runs on a thread of its own: it removes the files
// (open ones are removed when their last handle closes, which the end of the
// process does) and ends the process with the POSIX status of the signal.
BOOL WINAPI removeTemporariesAndEnd(DWORD event) {
  for (TemporarySlot& slot : temporaries) {
    if (slot.used.load(std::memory_order_acquire)) (void)DeleteFileW(slot.path);
  }
  ExitProcess(static_cast<UINT>(128 + (event == CTRL_C_EVENT ? SIGINT : SIGTERM)));
}

}  // namespace

void catchInterruptions() { (void)SetConsoleCtrlHandler(handleConsoleEvent, TRUE); }

// The console's control events run on a thread of their own: nothing to keep away.
void leaveInterruptionsToMainThread() noexcept {}

void startWithoutInterruptions(const std::function<void()>& start) { start(); }

void removeTemporariesOnInterruption() { (void)SetConsoleCtrlHandler(removeTemporariesAndEnd, TRUE); }

}  // namespace zqx::platform

#endif  // _WIN32
