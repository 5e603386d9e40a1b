// SPDX-License-Identifier: MIT
// Windows error codes as errno values, and names between UTF-8 and UTF-16,
// for the Windows sources of the platform layer.
#pragma once

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <string>

namespace zqx::platform {

// Error codes without an errno counterpart are kept above every errno value;
// errorText gives the system's own text for them.
inline constexpr int WindowsErrorBase = 0x20000000;

// The errno value of the same meaning, or WindowsErrorBase + the code.
int errnoOfWindowsError(DWORD code);

// The error of the Windows call that just failed; EIO when it left none.
inline int lastWindowsError() {
  const DWORD code = GetLastError();
  return code == ERROR_SUCCESS ? EIO : errnoOfWindowsError(code);
}

// Leaves the error of the failed call in errno, as the POSIX calls do, and returns -1.
inline int failWith(DWORD code) {
  errno = code == ERROR_SUCCESS ? EIO : errnoOfWindowsError(code);
  return -1;
}
inline int failWithLastError() { return failWith(GetLastError()); }

// A UTF-16 name from a UTF-8 one; empty when it is not valid UTF-8.
std::wstring wideFromUtf8(const char* name);

// A UTF-8 name from a UTF-16 one; an unpaired surrogate becomes U+FFFD
// rather than failing the whole name.
std::string utf8FromWide(const wchar_t* name);

// The handle behind a C runtime descriptor.
HANDLE handleOf(int fd);

// The largest transfer of one ReadFile or WriteFile.
inline constexpr std::size_t MaxTransfer = std::size_t{1} << 30;

// Where tryLock's lock lies. A whole-file lock would forbid other handles to
// read the bytes it covers (Windows locks are mandatory); a lock on one byte
// far past any data keeps writers apart as an advisory lock does, and leaves
// the data to readers. The lock of a held file sits beside it.
inline constexpr DWORD LockOffsetHigh = 0x7fffffffu;
inline constexpr DWORD LockOffsetLow = 0xfffffffeu;
inline constexpr DWORD HeldLockOffsetLow = LockOffsetLow - 1;

}  // namespace zqx::platform

#endif  // _WIN32
