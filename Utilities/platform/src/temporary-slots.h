// SPDX-License-Identifier: MIT
// The files that an interruption of the zqx tool must remove, kept where the
// system's handler can read them without allocating or locking: fixed slots,
// each slot's path complete before its flag is set. rememberTemporary and
// forgetTemporary (interruptions.h) fill and free them; each system's handler
// removes the files of the slots in use.
#pragma once

#include <atomic>
#include <climits>
#include <cstddef>
#include <filesystem>

namespace zqx::platform {

// The longest name a slot holds, its terminating null included, in the
// system's own characters (UTF-16 on Windows).
#ifdef _WIN32
inline constexpr std::size_t TemporaryPathMax = 4096;
#else
inline constexpr std::size_t TemporaryPathMax = PATH_MAX;
#endif

struct TemporarySlot {
  std::atomic<bool> used{false};
  std::filesystem::path::value_type path[TemporaryPathMax] = {};
};

inline constexpr int TemporarySlots = 16;
extern TemporarySlot temporaries[TemporarySlots];

}  // namespace zqx::platform
