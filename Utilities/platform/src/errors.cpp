// SPDX-License-Identifier: MIT
// The texts and kinds of the error numbers.
#include "platform/errors.h"

#include <cstring>

#ifdef _WIN32
#include "windows-errors.h"
#endif

namespace zqx::platform {

std::string errorText(int error) {
  if (error == EndOfFile) return "unexpected end of file";
#ifdef _WIN32
  if (error >= WindowsErrorBase) {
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
#endif
  return std::strerror(error);
}

// ETXTBSY, EDQUOT and ENXIO name situations of POSIX systems alone (a running
// program's file, a quota, a FIFO without a reader); on Windows, whose C
// runtime defines some of these numbers, they stay of the kind Other.
ErrorKind errorKind(int error) {
  switch (error) {
    case ENOENT:
      return ErrorKind::NotFound;
    case ENOTDIR:
      return ErrorKind::PathNotFound;
    case EACCES:
    case EPERM:
      return ErrorKind::AccessDenied;
#ifndef _WIN32
    case ETXTBSY:
#endif
    case EBUSY:
      return ErrorKind::InUse;
    case ENOSPC:
#ifndef _WIN32
    case EDQUOT:
#endif
    case EFBIG:
      return ErrorKind::DiskFull;
#ifndef _WIN32
    case ENXIO:
      return ErrorKind::NoReader;
#endif
    default:
      return ErrorKind::Other;
  }
}

}  // namespace zqx::platform
