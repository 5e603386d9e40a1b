// SPDX-License-Identifier: MIT
// The slots of the files an interruption removes: taken and given back.
#include "records/temporary-files.h"

#include <algorithm>

#include "records/os-file.h"

namespace zqx2csv::os {

// A slot's path is complete before its used flag is set with release order, so code that sees the
// flag through an acquire load can read the whole path; clearing the flag frees the slot for
// reuse.
TemporarySlot temporaries[TemporarySlots];

int rememberTemporary(const std::filesystem::path& path) {
  const std::filesystem::path::string_type& text = path.native();
  if (text.empty() || text.size() >= TemporaryPathMax) return -1;
  for (int i = 0; i < TemporarySlots; ++i) {
    TemporarySlot& slot = temporaries[i];
    if (slot.used.load(std::memory_order_relaxed)) continue;
    // The count includes the terminating null, for which the length test above leaves room.
    std::copy_n(text.c_str(), text.size() + 1, slot.path);
    slot.used.store(true, std::memory_order_release);
    return i;
  }
  return -1;
}

void forgetTemporary(int slot) noexcept {
  if (slot >= 0 && slot < TemporarySlots) temporaries[slot].used.store(false, std::memory_order_release);
}

}  // namespace zqx2csv::os
