// SPDX-License-Identifier: MIT
// Positioned reads and file status on Windows: reads at an offset through
// OVERLAPPED, identity as volume serial number and file index. A batch is
// read one range after another (positioned-reads.cpp).
#ifdef _WIN32

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "positioned-reads.h"

namespace zqx::platform {

namespace {

// The handle is borrowed from the descriptor and must not be closed separately.
HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// The Win32 errors a read can meet, as the error numbers the messages use.
int errorNumber(DWORD error) {
  switch (error) {
    case ERROR_ACCESS_DENIED: return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return ENOMEM;
    case ERROR_INVALID_HANDLE: return EBADF;
    // Codes not listed, a sharing violation for example, all become EIO.
    default: return EIO;
  }
}

// 100-ns intervals since 1601, as seconds and nanoseconds.
void splitTime(LONGLONG ticks, FileStatus& status) {
  // 25'000'003 ticks give 2 seconds and 500'000'300 nanoseconds. Seconds count from 1601, not
  // 1970, so compare them only with times made the same way.
  status.changeSeconds = ticks / 10'000'000;
  status.changeNanoseconds = (ticks % 10'000'000) * 100;
}

int statusOfHandle(HANDLE handle, FileStatus& status) {
  BY_HANDLE_FILE_INFORMATION identity{};
  if (!GetFileInformationByHandle(handle, &identity)) return errorNumber(GetLastError());
  // A second query is needed because the first structure holds no change time. `status` is written
  // only after both succeed.
  FILE_BASIC_INFO times{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times)) return errorNumber(GetLastError());
  status.device = identity.dwVolumeSerialNumber;
  status.fileIndex = (std::uint64_t{identity.nFileIndexHigh} << 32) | identity.nFileIndexLow;
  status.size = (std::uint64_t{identity.nFileSizeHigh} << 32) | identity.nFileSizeLow;
  splitTime(times.ChangeTime.QuadPart, status);
  return 0;
}

}  // namespace

// Each request carries its own offset, so the result does not depend on the file pointer. On
// failure the destination may already hold the first bytes.
int readFully(int fd, std::uint64_t offset, unsigned char* destination, std::size_t bytes) {
  const HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  std::size_t got = 0;
  while (got < bytes) {
    const std::uint64_t at = offset + got;
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(at);
    place.OffsetHigh = static_cast<DWORD>(at >> 32);
    const std::size_t left = bytes - got;
    // Each request is at most 1 GiB to fit the DWORD count; 2.5 GiB takes at least three passes.
    const DWORD asked = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!ReadFile(handle, destination + got, asked, &n, &place)) {
      const DWORD error = GetLastError();
      // Here the end of the file is a failure, because bytes asked for are still missing.
      if (error == ERROR_HANDLE_EOF) return EndOfFile;
      return errorNumber(error);
    }
    if (n == 0) return EndOfFile;
    got += n;
  }
  return 0;
}

int statusOf(int fd, FileStatus& status) {
  const HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  return statusOfHandle(handle, status);
}

int statusOfPath(const std::filesystem::path& path, FileStatus& status) {
  // The path holds the name in UTF-16 already.
  const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // This handle has no descriptor, so once opened it must be closed here.
  if (handle == INVALID_HANDLE_VALUE) return errorNumber(GetLastError());
  // Any error is read inside this call, before CloseHandle could change the last error.
  const int result = statusOfHandle(handle, status);
  CloseHandle(handle);
  return result;
}

}  // namespace zqx::platform

#endif
