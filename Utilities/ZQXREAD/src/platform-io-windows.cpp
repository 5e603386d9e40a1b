// SPDX-License-Identifier: MIT
// The library's operating-system calls on Windows: handles behind C runtime
// descriptors, every file shared for reading, writing and deletion.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstring>

#include "platform-io.h"
#include "zqxread-internal/windows-errors.h"

namespace zqx::platform {

namespace {

using zqx::system::errnoOfWindowsError;
// Has to be called directly after the call that failed, since another Windows call may overwrite
// the thread's last error.
int lastError() { return zqx::system::lastWindowsError(); }

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// Returns 0 or an errno value, and fd is -1 on every failure. Sharing deletion as well lets other
// processes rename or replace the file while it is open here.
int openHandle(const std::filesystem::path& path, DWORD access, DWORD disposition, DWORD flags, int& fd) {
  fd = -1;
  const HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return lastError();
  // On success the descriptor owns the handle, and _close releases both. On failure the handle
  // still belongs to this function, which has to close it.
  fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | ((access & GENERIC_WRITE) ? 0 : _O_RDONLY));
  if (fd < 0) {
    CloseHandle(handle);
    return EMFILE;
  }
  return 0;
}

// Splits a 64-bit offset into the two 32-bit halves that Windows takes: 4294967301 becomes high 1
// and low 5.
OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  where.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return where;
}

// ReadFile and WriteFile take a 32-bit length, so larger transfers are split. 1 GiB fits, and 3
// GiB take at least three rounds.
constexpr std::size_t MaxTransfer = std::size_t{1} << 30;

}  // namespace

int openFile(const std::filesystem::path& path, OpenMode mode, int& fd) {
  // Backup semantics let a folder be opened, so that it is refused as not a
  // regular file, as elsewhere.
  switch (mode) {
    case OpenMode::ReadShared:
      return openHandle(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, fd);
    case OpenMode::Probe: {
      // A file that may be written but not read still opens on the second try. Other errors are
      // returned at once.
      const int error = openHandle(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, fd);
      return error == EACCES ? openHandle(path, GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, fd) : error;
    }
    case OpenMode::ReadWrite:
      // Without backup semantics Windows refuses to open a folder, so here the open itself fails.
      return openHandle(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, 0, fd);
    case OpenMode::CreateNoFollow:
      // OPEN_ALWAYS creates a missing file and opens an existing one with its content kept. With
      // the reparse point flag a symbolic link is opened itself instead of its target.
      return openHandle(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT, fd);
  }
  fd = -1;
  return EINVAL;
}

int closeFile(int fd) { return _close(fd) == 0 ? 0 : EIO; }

// A pipe or console is not an error: the function returns 0 with info at its defaults. Only a disk
// file gets a size and an identity, which is the volume serial number together with the file
// index.
int fileInfo(int fd, FileInfo& info) {
  const HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  info = FileInfo{};
  if (GetFileType(handle) != FILE_TYPE_DISK) return 0;
  BY_HANDLE_FILE_INFORMATION found{};
  if (!GetFileInformationByHandle(handle, &found)) return lastError();
  info.regular = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  info.size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
  info.device = found.dwVolumeSerialNumber;
  info.inode = (std::uint64_t{found.nFileIndexHigh} << 32) | found.nFileIndexLow;
  return 0;
}

int pathInfo(const std::filesystem::path& path, FileInfo& info) {
  int fd = -1;
  // Access 0 asks for attributes only, so this works on a file whose content may not be read.
  if (const int error = openHandle(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, fd); error != 0) return error;
  const int error = fileInfo(fd, info);
  _close(fd);
  return error;
}

// Reads until count bytes have arrived or the file ends. Reaching the end returns 0 with got below
// count, so callers have to check got.
int readAt(int fd, void* buffer, std::size_t count, std::uint64_t offset, std::size_t& got) {
  got = 0;
  const HANDLE handle = handleOf(fd);
  auto* bytes = static_cast<unsigned char*>(buffer);
  while (got < count) {
    const std::size_t want = count - got < MaxTransfer ? count - got : MaxTransfer;
    // The offset travels with each call, so the result does not depend on the descriptor's current
    // position.
    OVERLAPPED where = at(offset + got);
    DWORD n = 0;
    if (!ReadFile(handle, bytes + got, static_cast<DWORD>(want), &n, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return lastError();
    }
    if (n == 0) break;
    got += n;
  }
  return 0;
}

// No scattered read for ordinary files: the pieces one after another.
int readPiecesAt(int fd, const Piece* pieces, int count, std::uint64_t offset, std::size_t& got) {
  got = 0;
  for (int i = 0; i < count && i < MaxPieces; ++i) {
    std::size_t part = 0;
    if (const int error = readAt(fd, pieces[i].data, pieces[i].size, offset + got, part); error != 0) {
      // After at least one byte from earlier pieces, an error shows up as a short read. Bytes that
      // the failing piece had already received are not counted in got.
      if (got > 0) return 0;
      return error;
    }
    got += part;
    // A short piece means the end of the file, and going on would put later bytes into the wrong
    // piece.
    if (part < pieces[i].size) break;
  }
  return 0;
}

// Uses up the pieces: each one written ends with size 0 and its pointer moved past its data, so a
// caller has to fill the array again before reusing it.
int writePiecesAt(int fd, Piece* pieces, int count, std::uint64_t offset) {
  const HANDLE handle = handleOf(fd);
  for (int i = 0; i < count; ++i) {
    auto* bytes = static_cast<const unsigned char*>(pieces[i].data);
    std::size_t done = 0;
    while (done < pieces[i].size) {
      const std::size_t want = pieces[i].size - done < MaxTransfer ? pieces[i].size - done : MaxTransfer;
      OVERLAPPED where = at(offset);
      DWORD n = 0;
      if (!WriteFile(handle, bytes + done, static_cast<DWORD>(want), &n, &where)) return lastError();
      // A write that reports success but moves no bytes would otherwise repeat forever.
      if (n == 0) return EIO;
      done += n;
      offset += n;
    }
    pieces[i].data = static_cast<char*>(pieces[i].data) + done;
    pieces[i].size = 0;
  }
  return 0;
}

// Sets the end of the file directly, without moving the file position. A length beyond the current
// end extends the file.
int truncateFile(int fd, std::uint64_t length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(length);
  if (!SetFileInformationByHandle(handleOf(fd), FileEndOfFileInfo, &end, sizeof end)) return lastError();
  return 0;
}

int syncFile(int fd) { return FlushFileBuffers(handleOf(fd)) ? 0 : lastError(); }

// Windows keeps a folder's names without a flush of the folder.
int syncFolder(const std::filesystem::path&) { return 0; }

int copyPermissions(int, const FileInfo&) { return 0; }

int tryLock(int fd, LockKind kind, bool& busy) {
  busy = false;
  OVERLAPPED where{};
  where.Offset = LockOffsetLow;
  where.OffsetHigh = LockOffsetHigh;
  // Without the exclusive flag LockFileEx takes a shared lock. Failing immediately keeps the call
  // from waiting for another holder.
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(handleOf(fd), flags, 0, 1, 0, &where)) return 0;
  const DWORD code = GetLastError();
  // A lock held elsewhere is a normal result, returned as 0 with busy set, so callers have to
  // check both.
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
    busy = true;
    return 0;
  }
  return errnoOfWindowsError(code);
}

int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A reader that opened the target without sharing its deletion keeps it
  // for a moment: a few short retries before giving up.
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
    const DWORD code = GetLastError();
    // Only access and sharing errors are retried. Attempts run from 0 to 20, which makes 21 moves
    // with 20 pauses of 25 ms, about half a second at most spent waiting.
    if (attempt == 20 || (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION)) return errnoOfWindowsError(code);
    Sleep(25);
  }
}

int removeFile(const std::filesystem::path& path) { return DeleteFileW(path.c_str()) ? 0 : lastError(); }

void adviseSequentialReading(int) noexcept {}

std::string errorText(int error) { return zqx::system::windowsErrorText(error); }

bool isMissing(int error) { return error == ENOENT; }
bool isAccessDenied(int error) { return error == EACCES; }

}  // namespace zqx::platform

#endif  // _WIN32
