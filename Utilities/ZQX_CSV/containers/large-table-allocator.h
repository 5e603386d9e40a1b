// SPDX-License-Identifier: MIT
// Storage for the run's large tables in huge pages where the system offers
// them: a table of hundreds of MiB then costs a few hundred page faults
// instead of one per 4 KiB page.
#pragma once

#include <cstddef>
#include <new>

#include "platform/process.h"

namespace zqx2csv {

template <typename T>
class LargeTableAllocator {
 public:
  using value_type = T;

  LargeTableAllocator() = default;
  template <typename U>
  LargeTableAllocator(const LargeTableAllocator<U>&) noexcept {}

  T* allocate(std::size_t count) {
    if (count > static_cast<std::size_t>(-1) / sizeof(T) - HugePageBytes) throw std::bad_alloc();
    const std::size_t bytes = count * sizeof(T);
    if (bytes < HugePageBytes) return static_cast<T*>(::operator new(bytes));
    // Whole huge pages, aligned to them, asked for before the first touch.
    void* storage = zqx::platform::allocateLargeTable(bytes, HugePageBytes);
    if (storage == nullptr) throw std::bad_alloc();
    return static_cast<T*>(storage);
  }

  void deallocate(T* storage, std::size_t count) noexcept {
    if (count * sizeof(T) < HugePageBytes) {
      ::operator delete(storage);
    } else {
      zqx::platform::freeLargeTable(storage);
    }
  }

  // An element is left as the storage gives it, not zeroed: the tables are
  // written in full before they are read, and zeroing hundreds of MiB as the
  // table is made would fault in every page on the main thread before the
  // run's other threads start. The pages then come in where the table is
  // filled, on whichever thread fills them.
  // (Construction from values, as in a copy, is left to the standard
  // fallback.)
  template <typename U>
  void construct(U* element) noexcept {
    ::new (static_cast<void*>(element)) U;
  }

  template <typename U>
  bool operator==(const LargeTableAllocator<U>&) const noexcept {
    return true;
  }

 private:
  static constexpr std::size_t HugePageBytes = std::size_t{2} << 20;
};

}  // namespace zqx2csv
