// SPDX-License-Identifier: MIT
// The system's own file calls on Windows: UTF-8 names turned into UTF-16 at
// each call, handles behind C runtime descriptors, Windows error codes turned
// into the errno values of the same meaning.
#ifdef _WIN32

#include "windows-errors.h"

#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <string>

#include "platform/system-calls.h"

namespace zqx::platform {

namespace {

// Gives Windows files the behaviour that callers expect of POSIX calls, as a table of functions
// returned by defaultSystemCalls. Calls that take a path convert it first and refuse one whose
// conversion comes out empty; calls on an open file fetch the Windows handle behind the
// descriptor. Transfers are capped at MaxTransfer, so callers must expect short counts. Failures
// become errno values, and since later calls can replace the last Windows error, it is read
// straight after the call that failed. Both status calls end in one describe, which works on a
// handle.
bool isFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int systemOpen(const char* path, unsigned flags) {
  const std::wstring name = wideFromUtf8(path);
  if (name.empty()) return failWith(ERROR_INVALID_NAME);
  const bool folders = (flags & OpenFolders) != 0;
  // A folder is refused as POSIX systems refuse it for writing: an exclusive
  // create finds the name taken, any other open cannot write (or read) it as
  // a file; with OpenFolders it opens (backup semantics), to be told apart by
  // its status.
  if (!folders && isFolder(name)) {
    // Both bits must be set for EEXIST: OpenCreate alone on a folder gives EISDIR.
    const unsigned createNew = OpenCreate | OpenExclusive;
    errno = (flags & createNew) == createNew ? EEXIST : EISDIR;
    return -1;
  }
  const unsigned access = flags & OpenAccessMask;
  DWORD wanted = GENERIC_READ;
  if (access == OpenReadWrite) wanted = GENERIC_READ | GENERIC_WRITE;
  if (access == OpenWriteOnly) wanted = GENERIC_WRITE;
  DWORD disposition = OPEN_EXISTING;
  // OpenExclusive matters only together with OpenCreate. CREATE_NEW fails if the name exists,
  // while OPEN_ALWAYS opens the existing file without emptying it.
  if ((flags & OpenCreate) != 0) disposition = (flags & OpenExclusive) != 0 ? CREATE_NEW : OPEN_ALWAYS;
  // With OpenNoFollow a symbolic link is opened itself instead of the file it leads to.
  const DWORD attributes = FILE_ATTRIBUTE_NORMAL | ((flags & OpenNoFollow) != 0 ? FILE_FLAG_OPEN_REPARSE_POINT : 0) |
                           (folders ? FILE_FLAG_BACKUP_SEMANTICS : 0);
  // Full sharing lets others read, write, rename or delete the file while it is open here, as on
  // POSIX systems. Without FILE_SHARE_DELETE, a rename over this file would fail until it is
  // closed.
  const HANDLE handle = CreateFileW(name.c_str(), wanted, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failWithLastError();
  // On success the descriptor owns the handle, and closing the descriptor closes both. Binary mode
  // keeps the C runtime from translating line ends.
  const int fd =
      _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | ((wanted & GENERIC_WRITE) ? 0 : _O_RDONLY));
  // No descriptor took over the handle, so it must be closed here or it would leak.
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

int systemClose(int fd) {
  if (_close(fd) == 0) return 0;
  errno = EIO;
  return -1;
}

ByteCount systemRead(int fd, void* buffer, std::size_t size) {
  DWORD got = 0;
  // ReadFile takes a 32-bit count, so the size is capped before the cast; a plain cast would turn
  // a request of exactly 4 GiB into zero, which looks like the end of the file.
  const DWORD want = static_cast<DWORD>(size < MaxTransfer ? size : MaxTransfer);
  if (!ReadFile(handleOf(fd), buffer, want, &got, nullptr)) {
    const DWORD code = GetLastError();
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;  // the writer has gone: end of input
    return failWith(code);
  }
  return static_cast<ByteCount>(got);
}

ByteCount systemWrite(int fd, const void* buffer, std::size_t size) {
  DWORD written = 0;
  const DWORD want = static_cast<DWORD>(size < MaxTransfer ? size : MaxTransfer);
  if (!WriteFile(handleOf(fd), buffer, want, &written, nullptr)) return failWithLastError();
  return static_cast<ByteCount>(written);
}

// Splits a 64-bit offset into the two 32-bit halves that OVERLAPPED holds: 4 GiB plus 5 bytes
// gives Offset 5 and OffsetHigh 1.
OVERLAPPED at(FileOffset offset) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xffffffffu);
  where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return where;
}

ByteCount systemReadAt(int fd, void* buffer, std::size_t size, FileOffset offset) {
  const HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return failWith(ERROR_INVALID_HANDLE);
  OVERLAPPED where = at(offset);
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(size < MaxTransfer ? size : MaxTransfer);
  // The OVERLAPPED only carries the position here. Files from systemOpen are opened without
  // FILE_FLAG_OVERLAPPED, so the call returns when the read is done.
  if (!ReadFile(handle, buffer, want, &got, &where)) {
    const DWORD code = GetLastError();
    // A read that starts at or past the end fails with this code when a position is given; pread
    // returns 0 there, and so does this.
    if (code == ERROR_HANDLE_EOF) return 0;
    return failWith(code);
  }
  return static_cast<ByteCount>(got);
}

// No gathered write for ordinary files: the pieces one after another, up to
// the first that goes out short.
ByteCount systemWritePiecesAt(int fd, const Piece* pieces, int count, FileOffset offset) {
  const HANDLE handle = handleOf(fd);
  ByteCount done = 0;
  for (int i = 0; i < count; ++i) {
    const std::size_t want = pieces[i].size < MaxTransfer ? pieces[i].size : MaxTransfer;
    // Each piece starts where the bytes already written end, so the pieces lie in the file without
    // gaps.
    OVERLAPPED where = at(offset + done);
    DWORD written = 0;
    if (!WriteFile(handle, pieces[i].data, static_cast<DWORD>(want), &written, &where)) {
      // Bytes already written are reported instead of the error, or the caller could not tell how
      // far the file was filled. A failure on the first piece is reported as such.
      if (done > 0) return done;
      return failWithLastError();
    }
    done += static_cast<ByteCount>(written);
    // Going on after a short piece would put later data in the wrong place. Pieces of 10, 20 and
    // 30 bytes whose second writes only 5 return 15. A piece above MaxTransfer ends the loop here
    // too.
    if (written < pieces[i].size) break;
  }
  return done;
}

FileOffset systemSeek(int fd, FileOffset offset, SeekFrom from) {
  LARGE_INTEGER distance{};
  // The distance may be negative when it counts from the current position; the result is the new
  // position from the start.
  distance.QuadPart = offset;
  LARGE_INTEGER reached{};
  if (!SetFilePointerEx(handleOf(fd), distance, &reached, from == SeekFrom::Start ? FILE_BEGIN : FILE_CURRENT)) {
    return failWithLastError();
  }
  return reached.QuadPart;
}

int systemTruncate(int fd, FileOffset length) {
  // Sets the length through the handle and leaves the file position alone, as ftruncate does;
  // SetEndOfFile would first need a seek.
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  return SetFileInformationByHandle(handleOf(fd), FileEndOfFileInfo, &end, sizeof end) ? 0 : failWithLastError();
}

// FlushFileBuffers needs a handle opened for writing, so a descriptor opened read-only fails here.
int systemSync(int fd) { return FlushFileBuffers(handleOf(fd)) ? 0 : failWithLastError(); }

// Windows offers no sync of a folder's names; its file systems keep a rename
// in their own journal.
int systemSyncFolder(const char*) { return 0; }

int systemLock(int fd, LockKind kind) {
  // One byte at a fixed offset stands for the whole file. It is the byte that removeIfAbandoned
  // locks through lockWriterByte, so a file locked here is not removed as abandoned. Windows
  // allows locks past the end of a file.
  OVERLAPPED where{};
  where.Offset = LockOffsetLow;
  where.OffsetHigh = LockOffsetHigh;
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (kind == LockKind::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(handleOf(fd), flags, 0, 1, 0, &where)) return 0;
  const DWORD code = GetLastError();
  // A lock held elsewhere gets the errno value that flock gives, so callers can tell it from a
  // real failure.
  if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) {
    errno = EWOULDBLOCK;
    return -1;
  }
  return failWith(code);
}

int systemRename(const char* from, const char* to) {
  const std::wstring source = wideFromUtf8(from);
  const std::wstring target = wideFromUtf8(to);
  if (source.empty() || target.empty()) return failWith(ERROR_INVALID_NAME);
  // A reader that opened the target without sharing its deletion keeps it
  // for a moment: a few short retries before giving up.
  for (int attempt = 0;; ++attempt) {
    // MoveFileExW refuses an existing target unless told to replace it, whereas a POSIX rename
    // replaces it.
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return 0;
    const DWORD code = GetLastError();
    // Only the two codes that an open file can cause are retried. Attempts 0 to 20 make 21 tries
    // with 20 waits of 25 ms, about half a second before the error is returned.
    if (attempt == 20 || (code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION)) return failWith(code);
    Sleep(25);
  }
}

int systemRemove(const char* path) {
  const std::wstring name = wideFromUtf8(path);
  if (name.empty()) return failWith(ERROR_INVALID_NAME);
  return DeleteFileW(name.c_str()) ? 0 : failWithLastError();
}

// 100-ns intervals since 1601, as seconds and nanoseconds.
void splitTime(LONGLONG ticks, FileStatus* status) {
  // 15,000,000 ticks give 1 second and 500,000,000 nanoseconds. The count still starts in 1601,
  // not in 1970 as POSIX times do.
  status->changeSeconds = ticks / 10'000'000;
  status->changeNanoseconds = (ticks % 10'000'000) * 100;
}

// Resets the status first, so a pipe or device succeeds with the default values of FileStatus.
// Only disk files and folders go on to the queries for size, identity and times.
int describe(HANDLE handle, FileStatus* status) {
  *status = FileStatus{};
  if (GetFileType(handle) != FILE_TYPE_DISK) return 0;  // a pipe or a device
  BY_HANDLE_FILE_INFORMATION found{};
  if (!GetFileInformationByHandle(handle, &found)) return failWithLastError();
  FILE_BASIC_INFO times{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof times)) return failWithLastError();
  status->kind = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
  status->device = found.dwVolumeSerialNumber;
  // The file index identifies a file only within its volume, so it must be compared together with
  // the device number above.
  status->inode = (std::uint64_t{found.nFileIndexHigh} << 32) | found.nFileIndexLow;
  status->size = static_cast<FileOffset>((std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow);
  splitTime(times.ChangeTime.QuadPart, status);
  return 0;
}

int systemFileStatus(int fd, FileStatus* status) {
  const HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return failWith(ERROR_INVALID_HANDLE);
  return describe(handle, status);
}

int systemPathStatus(const char* path, FileStatus* status) {
  const std::wstring name = wideFromUtf8(path);
  if (name.empty()) return failWith(ERROR_INVALID_NAME);
  // Asking only for attributes works even where reading the data is refused. Backup semantics let
  // folders open, and links are followed, as stat does.
  const HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failWithLastError();
  const int result = describe(handle, status);
  // Closing the handle must not disturb the error that describe left in errno.
  const int error = errno;
  CloseHandle(handle);
  errno = error;
  return result;
}

}  // namespace

const SystemCalls& defaultSystemCalls() {
  // The reference returned stays valid for the whole run. A new operation needs an entry here in
  // the member order of SystemCalls.
  static constexpr SystemCalls calls = {
      .open = systemOpen,
      .close = systemClose,
      .read = systemRead,
      .write = systemWrite,
      .readAt = systemReadAt,
      .writePiecesAt = systemWritePiecesAt,
      .seek = systemSeek,
      .truncate = systemTruncate,
      .sync = systemSync,
      .syncFolder = systemSyncFolder,
      .lock = systemLock,
      .rename = systemRename,
      .remove = systemRemove,
      .fileStatus = systemFileStatus,
      .pathStatus = systemPathStatus,
  };
  return calls;
}

}  // namespace zqx::platform

#endif  // _WIN32
