// SPDX-License-Identifier: MIT
// Files shared with other processes on Windows.
#ifdef _WIN32

#include "windows-errors.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/shared-files.h"

namespace zqx::platform {

namespace {

// The lock of createHeldFile: one byte beside that of tryLock, so that the
// two never meet, both far past any data.
bool lockHeldByte(HANDLE handle) {
  OVERLAPPED where{};
  where.Offset = HeldLockOffsetLow;
  where.OffsetHigh = LockOffsetHigh;
  return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
}

bool lockWriterByte(HANDLE handle) {
  OVERLAPPED where{};
  where.Offset = LockOffsetLow;
  where.OffsetHigh = LockOffsetHigh;
  return LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where) != 0;
}

}  // namespace

int createHeldFile(const std::filesystem::path& path) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failWithLastError();
  if (!lockHeldByte(handle)) {
    const DWORD code = GetLastError();
    CloseHandle(handle);
    return failWith(code);
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

int holdFile(int fd) { return lockHeldByte(handleOf(fd)) ? 0 : lastWindowsError(); }

bool removeIfAbandoned(const std::filesystem::path& path) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION found{};
  bool gone = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &found) &&
              (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && lockWriterByte(handle) &&
              lockHeldByte(handle);
  // Removed through this handle while the locks are held: whatever the name
  // carries meanwhile, only this file goes.
  if (gone) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    gone = SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
  }
  CloseHandle(handle);
  return gone;
}

std::filesystem::path createTemporaryFile(std::string_view prefix, int& error) {
  error = 0;
  wchar_t folder[MAX_PATH + 1] = {};
  wchar_t name[MAX_PATH + 1] = {};
  const std::wstring widePrefix = wideFromUtf8(std::string(prefix).c_str());
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, widePrefix.c_str(), 0, name) == 0) {
    error = lastWindowsError();
    return {};
  }
  return std::filesystem::path(name);
}

// Windows has no FIFOs in the file system: a named output is an ordinary file.
int openFifoForWriting(const char* path, int& fd) { return openFile(path, OpenReadWrite, fd); }

int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(), 0) ? 0 : lastWindowsError();
}

bool realUserMayWrite(const std::filesystem::path& path, bool isFolder) {
  return isFolder || _waccess(path.c_str(), 2) == 0;
}

}  // namespace zqx::platform

#endif  // _WIN32
