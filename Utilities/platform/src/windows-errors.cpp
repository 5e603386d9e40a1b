// SPDX-License-Identifier: MIT
// The one map of Windows error codes to errno values, and the conversions of
// names between UTF-8 and UTF-16.
#ifdef _WIN32

#include "windows-errors.h"

#include <io.h>

namespace zqx::platform {

// Turns Windows error codes into errno values by grouping codes of like meaning, and converts
// NUL-terminated names between UTF-8 and UTF-16 in two passes, one to measure and one to fill. A
// code outside the groups keeps its low 16 bits on top of WindowsErrorBase, so 1460 becomes
// 0x20000000 + 1460.
int errnoOfWindowsError(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return WindowsErrorBase + static_cast<int>(code & 0xffffu);
  }
}

std::wstring wideFromUtf8(const char* name) {
  // A source length of -1 makes the count include the closing NUL: "abc" measures 4, and the last
  // resize cuts the text back to 3.
  const int length = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name, -1, text.data(), length);
  text.resize(static_cast<std::size_t>(length - 1));
  return text;
}

std::string utf8FromWide(const wchar_t* name) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
  // Even an empty name measures 1 for its NUL, so 0 can only mean failure.
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name, -1, text.data(), length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length - 1));
  return text;
}

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

}  // namespace zqx::platform

#endif  // _WIN32
