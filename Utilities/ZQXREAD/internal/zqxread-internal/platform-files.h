// SPDX-License-Identifier: MIT
// The calls of the library's seam that the program and the zqx tool make too:
// locks, replacement and removal of files. Defined with the rest of the seam
// (platform-io-posix.cpp, platform-io-windows.cpp); 0 or an error number, as
// every call of platform-io.h.
#pragma once

#include <cstdint>
#include <filesystem>

namespace zqx::platform {

// Locks held by an open file, never waited for: `busy` is set when another
// open of the file (in this process or another) holds a conflicting lock.
// A lock goes with the file's close.
enum class LockKind { Shared, Exclusive };
[[nodiscard]] int tryLock(int fd, LockKind kind, bool& busy);

// Puts `from` in the place of `to` in one step, replacing it.
[[nodiscard]] int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);
[[nodiscard]] int removeFile(const std::filesystem::path& path);

#ifdef _WIN32
// Where tryLock's lock lies on Windows. A whole-file lock would forbid other
// handles to read the bytes it covers (Windows locks are mandatory); a lock on
// one byte far past any data keeps writers apart as an advisory lock does, and
// leaves the data to readers. Other locks of the program sit beside it.
inline constexpr std::uint32_t LockOffsetHigh = 0x7fffffffu;
inline constexpr std::uint32_t LockOffsetLow = 0xfffffffeu;
#endif

}  // namespace zqx::platform
