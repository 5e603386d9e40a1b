// SPDX-License-Identifier: MIT
// The arguments, the standard streams and C streams on Windows.
#ifdef _WIN32

#include "windows-errors.h"

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>

#include "platform/console.h"

namespace zqx::platform {

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

void prepareStandardStreams() noexcept {
  // No translation of LF into CR LF (or of CR LF into LF on input): the
  // records carry their own CR LF, byte for byte as elsewhere.
  (void)_setmode(0, _O_BINARY);
  (void)_setmode(1, _O_BINARY);
  (void)_setmode(2, _O_BINARY);
}

bool writeToStandardError(std::string_view bytes) noexcept {
  const HANDLE handle = handleOf(2);
  std::size_t done = 0;
  while (done < bytes.size()) {
    DWORD written = 0;
    const std::size_t want = bytes.size() - done < MaxTransfer ? bytes.size() - done : MaxTransfer;
    if (!WriteFile(handle, bytes.data() + done, static_cast<DWORD>(want), &written, nullptr) || written == 0) {
      return false;
    }
    done += written;
  }
  return true;
}

bool standardErrorIsTerminal() noexcept {
  const HANDLE handle = handleOf(2);
  DWORD mode = 0;
  if (GetFileType(handle) != FILE_TYPE_CHAR || !GetConsoleMode(handle, &mode)) return false;
  // The progress line redraws itself with an escape sequence: only where the console takes them.
  return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// Windows offers no test of a pipe's room for writing; a console control
// event does not wake a waiting write either.
bool writableWithoutWaiting(int) noexcept { return true; }

std::FILE* openStream(const std::filesystem::path& path, const char* mode) {
  const std::wstring wideMode = wideFromUtf8(mode);
  return _wfopen(path.c_str(), wideMode.c_str());
}

std::FILE* openStreamOnCopy(int fd, const char* mode) {
  const int copy = _dup(fd);
  if (copy < 0) return nullptr;
  std::FILE* stream = _fdopen(copy, mode);
  if (stream == nullptr) {
    const int error = errno;
    _close(copy);
    errno = error;
  }
  return stream;
}

}  // namespace zqx::platform

#endif  // _WIN32
