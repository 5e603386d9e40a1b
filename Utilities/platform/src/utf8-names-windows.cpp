// SPDX-License-Identifier: MIT
// Names from a control file or the console on Windows: UTF-8 when they are
// valid UTF-8, else text in the system's ANSI code page.
#ifdef _WIN32

#include "windows-errors.h"

#include "platform/utf8-names.h"

namespace zqx::platform {

std::string utf8NameFromBytes(std::string_view bytes) {
  const auto size = static_cast<int>(bytes.size());
  // Valid UTF-8 (shortest forms, no surrogate halves) is taken as it is.
  if (bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0) > 0) {
    return std::string(bytes);
  }
  const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
  if (length <= 0) return std::string(bytes);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  (void)MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, wide.data(), length);
  const int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (utf8Length <= 0) return std::string(bytes);
  std::string text(static_cast<std::size_t>(utf8Length), '\0');
  (void)WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, text.data(), utf8Length, nullptr, nullptr);
  return text;
}

}  // namespace zqx::platform

#endif  // _WIN32
