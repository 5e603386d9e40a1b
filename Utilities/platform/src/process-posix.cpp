// SPDX-License-Identifier: MIT
// The process on POSIX systems.
#ifndef _WIN32

#ifdef __linux__
#include <sched.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

#include "platform/process.h"

namespace zqx::platform {

// Gives the process's id, the number of processors it may use, and large aligned tables, which
// must go back through freeLargeTable.
long processId() noexcept { return static_cast<long>(::getpid()); }

unsigned availableProcessors() noexcept {
  unsigned count = std::thread::hardware_concurrency();
#ifdef __linux__
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const auto inAffinity = static_cast<unsigned>(CPU_COUNT(&allowed));
    // The affinity mask can only lower the count or supply an unknown one: 16 processors with 4
    // allowed give 4.
    if (inAffinity > 0 && (count == 0 || inAffinity < count)) count = inAffinity;
  }
#endif
  return count == 0 ? 1 : count;
}

void* allocateLargeTable(std::size_t bytes, std::size_t alignment) noexcept {
  // aligned_alloc wants a multiple of the alignment: 100 bytes at 64 become 128. The alignment
  // must not be zero.
  const std::size_t rounded = (bytes + alignment - 1) / alignment * alignment;
  void* storage = std::aligned_alloc(alignment, rounded);
#ifdef MADV_HUGEPAGE
  if (storage != nullptr) (void)::madvise(storage, rounded, MADV_HUGEPAGE);  // advice only
#endif
  return storage;
}

void freeLargeTable(void* storage) noexcept { std::free(storage); }

}  // namespace zqx::platform

#endif  // _WIN32
