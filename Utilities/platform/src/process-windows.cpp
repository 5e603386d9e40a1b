// SPDX-License-Identifier: MIT
// The process on Windows.
#ifdef _WIN32

#include "windows-errors.h"

#include <malloc.h>

#include <thread>

#include "platform/process.h"

namespace zqx::platform {

// Gives the process's id, the number of processors it may use, and aligned tables, which only
// freeLargeTable may release.
long processId() noexcept { return static_cast<long>(GetCurrentProcessId()); }

unsigned availableProcessors() noexcept {
  unsigned count = std::thread::hardware_concurrency();
  DWORD_PTR processMask = 0;
  DWORD_PTR systemMask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) != 0) {
    unsigned inAffinity = 0;
    // Each round clears the lowest set bit, so 1011 in binary takes three rounds. An empty mask
    // leaves the hardware count.
    for (; processMask != 0; processMask &= processMask - 1) ++inAffinity;
    if (inAffinity > 0 && (count == 0 || inAffinity < count)) count = inAffinity;
  }
  return count == 0 ? 1 : count;
}

void* allocateLargeTable(std::size_t bytes, std::size_t alignment) noexcept {
  // A request for zero bytes still asks for one.
  return _aligned_malloc(bytes == 0 ? 1 : bytes, alignment);
}

void freeLargeTable(void* storage) noexcept { _aligned_free(storage); }

}  // namespace zqx::platform

#endif  // _WIN32
