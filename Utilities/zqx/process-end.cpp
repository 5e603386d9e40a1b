// SPDX-License-Identifier: MIT
// The end of the zqx process: through std::exit, or straight out after a library failure.
#include "process-end.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace zqxtool {

namespace {
std::atomic<bool> quickEnd{false};
}  // namespace

void skipExitHandlers() { quickEnd.store(true); }

void endProcess(int status) {
  if (!quickEnd.load()) std::exit(status);
  std::fflush(nullptr);
  std::_Exit(status);
}

}  // namespace zqxtool
