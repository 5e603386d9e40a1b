// SPDX-License-Identifier: MIT
// Windows error codes as errno values, and their texts, for the library's and
// the program's Windows calls alike, so that every report reads the same.
#pragma once

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace zqx::system {

// Error codes without an errno counterpart are kept above every errno value,
// and so are those whose report is the system's own text (a handle that is
// not valid, memory that ran out): their text is then Windows' own.
inline constexpr int WindowsErrorBase = 0x20000000;

// The errno value of the same meaning, or WindowsErrorBase + the code.
inline int errnoOfWindowsError(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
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
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    default:
      return WindowsErrorBase + static_cast<int>(code & 0xffffu);
  }
}

// The error of the Windows call that just failed; EIO when it left none.
inline int lastWindowsError() {
  const DWORD code = GetLastError();
  return code == ERROR_SUCCESS ? EIO : errnoOfWindowsError(code);
}

// The text of an errno value, or the system's own text of a Windows code.
inline std::string windowsErrorText(int error) {
  if (error < WindowsErrorBase) return std::strerror(error);
  // A name the system cannot parse: its text as Windows gives it (Wine says "Invalid name.").
  if (error == WindowsErrorBase + ERROR_INVALID_NAME) return "The filename, directory name, or volume label syntax is incorrect.";
  char text[512] = {};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                     static_cast<DWORD>(error - WindowsErrorBase), 0, text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message.empty() ? "Windows error " + std::to_string(error - WindowsErrorBase) : message;
}

// A UTF-16 name from a UTF-8 one; empty when it is not valid UTF-8.
inline std::wstring wideFromUtf8(const char* name) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, name, -1, nullptr, 0);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, name, -1, text.data(), length);
  text.resize(static_cast<std::size_t>(length - 1));
  return text;
}

// A UTF-8 name from a UTF-16 one; an unpaired surrogate becomes U+FFFD
// rather than failing the whole name.
inline std::string utf8FromWide(const wchar_t* name) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, name, -1, text.data(), length, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(length - 1));
  return text;
}

}  // namespace zqx::system

#endif  // _WIN32
