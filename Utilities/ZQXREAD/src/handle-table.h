// SPDX-License-Identifier: MIT
// The handles the C interface gives out: numbers naming a slot of a table and
// the slot's generation, never addresses. A handle that was closed, closed
// twice, or never given is found to be unknown at the boundary instead of
// being followed into freed memory; a call under way holds its own reference
// to the object, so a close from another thread frees it only when that call
// returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace zqx::detail {

// Lock rules: `mutex_` guards every field; lookups take it shared. The objects
// themselves are not guarded by it.
template <typename Object>
class HandleTable {
 public:
  // A new handle for `object`, never null (throws std::bad_alloc).
  void* add(std::shared_ptr<Object> object) {
    std::unique_lock lock(mutex_);
    std::size_t index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      if (slots_.size() >= MaxSlots) throw std::bad_alloc();
      // The free list gets room for every slot now, so a close never allocates.
      free_.reserve(slots_.size() + 1);
      slots_.emplace_back();
      index = slots_.size() - 1;
    }
    Slot& slot = slots_[index];
    slot.object = std::move(object);
    return encode(index, slot.generation);
  }

  // The object of a live handle; null for one that is closed or unknown.
  std::shared_ptr<Object> find(const void* handle) const {
    std::size_t index;
    std::uintptr_t generation;
    if (!decode(handle, index, generation)) return nullptr;
    std::shared_lock lock(mutex_);
    if (index >= slots_.size() || slots_[index].generation != generation) return nullptr;
    return slots_[index].object;
  }

  // Takes a live handle out of the table and returns its object, so the
  // handle is unknown from now on; null when it is closed or unknown.
  std::shared_ptr<Object> remove(const void* handle) {
    std::size_t index;
    std::uintptr_t generation;
    if (!decode(handle, index, generation)) return nullptr;
    std::unique_lock lock(mutex_);
    if (index >= slots_.size() || slots_[index].generation != generation || !slots_[index].object) return nullptr;
    Slot& slot = slots_[index];
    std::shared_ptr<Object> object = std::move(slot.object);
    slot.object.reset();
    slot.generation = (slot.generation + 1) & GenerationMask;
    free_.push_back(index);
    return object;
  }

 private:
  // The index (counted from 1, so no handle is null) in the low bits, the generation above.
  static constexpr unsigned IndexBits = sizeof(std::uintptr_t) >= 8 ? 32 : 20;
  static constexpr std::uintptr_t IndexMask = (std::uintptr_t{1} << IndexBits) - 1;
  static constexpr std::uintptr_t GenerationMask = ~std::uintptr_t{0} >> IndexBits;
  static constexpr std::size_t MaxSlots = static_cast<std::size_t>(IndexMask - 1);

  struct Slot {
    std::uintptr_t generation = 0;
    std::shared_ptr<Object> object;
  };

  static void* encode(std::size_t index, std::uintptr_t generation) {
    return reinterpret_cast<void*>((generation << IndexBits) | (static_cast<std::uintptr_t>(index) + 1));
  }
  static bool decode(const void* handle, std::size_t& index, std::uintptr_t& generation) {
    const auto bits = reinterpret_cast<std::uintptr_t>(handle);
    if ((bits & IndexMask) == 0) return false;
    index = static_cast<std::size_t>((bits & IndexMask) - 1);
    generation = bits >> IndexBits;
    return true;
  }

  mutable std::shared_mutex mutex_;
  std::vector<Slot> slots_;
  std::vector<std::size_t> free_;
};

}  // namespace zqx::detail
