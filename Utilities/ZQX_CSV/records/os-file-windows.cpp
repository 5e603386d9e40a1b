// SPDX-License-Identifier: MIT
// The program's operating-system calls on Windows: UTF-8 names turned into
// UTF-16 at each call, handles behind C runtime descriptors, Windows error
// codes turned into the errno values of the same meaning.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>
#include <string>

#include <csignal>

#include "records/os-file.h"
#include "records/temporary-files.h"
#include "records/windows-file-names.h"
#include "zqxread-internal/windows-errors.h"

namespace zqx2csv::os {

namespace {

using zqx::system::errnoOfWindowsError;

// Leaves the error of the failed call in errno, as the POSIX calls do.
int failWith(DWORD code) {
  errno = code == ERROR_SUCCESS ? EIO : errnoOfWindowsError(code);
  return -1;
}
int failWithLastError() { return failWith(GetLastError()); }

std::wstring wide(const char* name) { return zqx::system::wideFromUtf8(name); }

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

bool isFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int systemOpen(const char* path, unsigned flags) {
  const std::wstring name = wide(path);
  if (name.empty()) return failWith(ERROR_INVALID_NAME);
  // A folder is refused as POSIX systems refuse it: an exclusive create finds
  // the name taken, any other open cannot write (or read) it as a file.
  if (isFolder(name)) {
    const unsigned createNew = OpenCreate | OpenExclusive;
    errno = (flags & createNew) == createNew ? EEXIST : EISDIR;
    return -1;
  }
  const bool writing = (flags & OpenAccessMask) == OpenReadWrite;
  // A name Windows cannot give a file would open a device (NUL, COM1), fail
  // with another error, or write under another name: refused as the system
  // refuses a name it cannot parse.
  if ((writing || (flags & OpenCreate) != 0) && windowsNameProblem(path)) return failWith(ERROR_INVALID_NAME);
  DWORD disposition = OPEN_EXISTING;
  if ((flags & OpenCreate) != 0) disposition = (flags & OpenExclusive) != 0 ? CREATE_NEW : OPEN_ALWAYS;
  const DWORD attributes = FILE_ATTRIBUTE_NORMAL | ((flags & OpenNoFollow) != 0 ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  // Shared with other readers and writers, and with whoever renames or removes it.
  const HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_READ | (writing ? GENERIC_WRITE : 0),
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition, attributes, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failWithLastError();
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY | (writing ? 0 : _O_RDONLY));
  if (fd < 0) {
    CloseHandle(handle);
    errno = EMFILE;
  }
  return fd;
}

constexpr std::size_t MaxTransfer = std::size_t{1} << 30;

// A console holds UTF-16 text: what is typed there is read as wide
// characters and given on in UTF-8, and what is written there is turned from
// UTF-8 into wide characters, so that a name outside ASCII is read and shown
// as it is, whatever the console's code pages.
bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

struct ConsoleInput {
  std::string text;       // UTF-8 read from the console and not yet given
  std::size_t given = 0;
  wchar_t highSurrogate = 0;  // the first half of a pair whose second half is still to come
  bool atLineStart = true;
  bool ended = false;     // Ctrl+Z at the start of a line: the end of input
};

ByteCount readConsole(HANDLE handle, char* buffer, std::size_t size) {
  static ConsoleInput input;
  while (input.given == input.text.size()) {
    if (input.ended) return 0;
    wchar_t wide[4096];
    DWORD got = 0;
    if (!ReadConsoleW(handle, wide + 1, 4095, &got, nullptr)) {
      if (GetLastError() != ERROR_OPERATION_ABORTED) return 0;  // a console that cannot be read: its end
      errno = EINTR;
      return -1;
    }
    if (got == 0) {
      // A console control event (Ctrl-C) cut the read short: an interrupted call.
      errno = EINTR;
      return -1;
    }
    std::size_t first = 1;
    if (input.highSurrogate != 0) {
      wide[0] = input.highSurrogate;
      input.highSurrogate = 0;
      first = 0;
    }
    std::size_t end = got + 1;
    if (wide[end - 1] >= 0xD800 && wide[end - 1] <= 0xDBFF) input.highSurrogate = wide[--end];
    if (input.atLineStart && end > first && wide[first] == 0x1A) {
      input.ended = true;
      return 0;
    }
    if (end > first) input.atLineStart = wide[end - 1] == L'\n';
    const auto count = static_cast<int>(end - first);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide + first, count, nullptr, 0, nullptr, nullptr);
    input.text.assign(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
    if (length > 0) (void)WideCharToMultiByte(CP_UTF8, 0, wide + first, count, input.text.data(), length, nullptr, nullptr);
    input.given = 0;
  }
  const std::size_t count = std::min(size, input.text.size() - input.given);
  std::memcpy(buffer, input.text.data() + input.given, count);
  input.given += count;
  return static_cast<ByteCount>(count);
}

// Writes the UTF-8 bytes to the console as wide characters; a sequence cut
// by the end of the bytes waits for the next write (unless it is all there is).
ByteCount writeConsole(HANDLE handle, const char* bytes, std::size_t size) {
  std::size_t whole = std::min(size, std::size_t{1} << 20);
  // The last sequence: its lead byte, up to three continuation bytes back.
  std::size_t lead = whole;
  for (int back = 0; lead > 0 && back < 3 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80; ++back) --lead;
  if (lead > 1) {
    const auto first = static_cast<unsigned char>(bytes[lead - 1]);
    const std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (whole - (lead - 1) < length) whole = lead - 1;
  }
  const auto count = static_cast<int>(whole);
  const int length = MultiByteToWideChar(CP_UTF8, 0, bytes, count, nullptr, 0);
  if (length <= 0) return failWithLastError();
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  (void)MultiByteToWideChar(CP_UTF8, 0, bytes, count, wide.data(), length);
  std::size_t done = 0;
  while (done < wide.size()) {
    DWORD written = 0;
    if (!WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(wide.size() - done), &written, nullptr) ||
        written == 0) {
      return failWithLastError();
    }
    done += written;
  }
  return static_cast<ByteCount>(whole);
}

ByteCount systemRead(int fd, void* buffer, std::size_t size) {
  if (const HANDLE handle = handleOf(fd); fd == 0 && isConsole(handle)) {
    return readConsole(handle, static_cast<char*>(buffer), size);
  }
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(size < MaxTransfer ? size : MaxTransfer);
  if (!ReadFile(handleOf(fd), buffer, want, &got, nullptr)) {
    const DWORD code = GetLastError();
    if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;  // the writer has gone: end of input
    // Standard input that is closed, absent (no handle) or not readable (a
    // handle opened for writing only) has nothing to give: its end.
    if (fd == 0 && (code == ERROR_INVALID_HANDLE || code == ERROR_ACCESS_DENIED || code == ERROR_INVALID_FUNCTION))
      return 0;
    return failWith(code);
  }
  return static_cast<ByteCount>(got);
}

ByteCount systemWrite(int fd, const void* buffer, std::size_t size) {
  if (const HANDLE handle = handleOf(fd); (fd == 1 || fd == 2) && isConsole(handle)) {
    return writeConsole(handle, static_cast<const char*>(buffer), size);
  }
  DWORD written = 0;
  const DWORD want = static_cast<DWORD>(size < MaxTransfer ? size : MaxTransfer);
  if (!WriteFile(handleOf(fd), buffer, want, &written, nullptr)) return failWithLastError();
  return static_cast<ByteCount>(written);
}

FileOffset systemSeek(int fd, FileOffset offset, SeekFrom from) {
  LARGE_INTEGER distance{};
  distance.QuadPart = offset;
  LARGE_INTEGER reached{};
  if (!SetFilePointerEx(handleOf(fd), distance, &reached, from == SeekFrom::Start ? FILE_BEGIN : FILE_CURRENT)) {
    return failWithLastError();
  }
  return reached.QuadPart;
}

int systemTruncate(int fd, FileOffset length) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = length;
  return SetFileInformationByHandle(handleOf(fd), FileEndOfFileInfo, &end, sizeof end) ? 0 : failWithLastError();
}

int describe(HANDLE handle, FileStatus* status) {
  *status = FileStatus{};
  if (GetFileType(handle) != FILE_TYPE_DISK) return 0;  // a pipe or a device
  BY_HANDLE_FILE_INFORMATION found{};
  if (!GetFileInformationByHandle(handle, &found)) return failWithLastError();
  status->kind = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::Directory : FileKind::Regular;
  status->device = found.dwVolumeSerialNumber;
  status->inode = (std::uint64_t{found.nFileIndexHigh} << 32) | found.nFileIndexLow;
  status->size = static_cast<FileOffset>((std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow);
  return 0;
}

int systemFileStatus(int fd, FileStatus* status) {
  const HANDLE handle = handleOf(fd);
  if (handle == INVALID_HANDLE_VALUE) return failWith(ERROR_INVALID_HANDLE);
  return describe(handle, status);
}

int systemPathStatus(const char* path, FileStatus* status) {
  const std::wstring name = wide(path);
  if (name.empty()) return failWith(ERROR_INVALID_NAME);
  const HANDLE handle = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return failWithLastError();
  const int result = describe(handle, status);
  CloseHandle(handle);
  return result;
}

int systemClose(int fd) { return _close(fd); }

}  // namespace

const FileCalls& systemFileCalls() {
  static constexpr FileCalls calls = {systemOpen,     systemRead,       systemWrite,      systemSeek,
                                      systemTruncate, systemFileStatus, systemPathStatus, systemClose};
  return calls;
}

std::string errorText(int error) { return zqx::system::windowsErrorText(error); }

std::vector<std::string> commandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(zqx::system::utf8FromWide(wide[i]));
  LocalFree(wide);
  return arguments;
}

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

// Windows offers no test of a pipe's room for writing; a console control
// event does not wake a waiting write either.
bool writableWithoutWaiting(int) noexcept { return true; }

bool standardErrorIsTerminal() noexcept {
  const HANDLE handle = handleOf(2);
  DWORD mode = 0;
  if (GetFileType(handle) != FILE_TYPE_CHAR || !GetConsoleMode(handle, &mode)) return false;
  // The progress line redraws itself with an escape sequence: only where the console takes them.
  return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// Windows has no FIFOs in the file system: a named output is an ordinary file.
int openFifoForWriting(const char* path, int& fd) { return openFile(path, OpenReadWrite, fd); }

namespace {
// Ctrl-C counts as SIGINT (exit status 130); Ctrl-Break, closing the console,
// logging off and shutting down as SIGTERM. The run then stops at its next
// record and the handler returns, as a POSIX handler does.
BOOL WINAPI handleConsoleEvent(DWORD event) {
  noteInterruption(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
  return TRUE;
}
}  // namespace

void catchInterruptions() { (void)SetConsoleCtrlHandler(handleConsoleEvent, TRUE); }

std::FILE* openStream(const std::filesystem::path& path, const char* mode) {
  const std::wstring wideMode = wide(mode);
  return _wfopen(path.c_str(), wideMode.c_str());
}

std::filesystem::path createTemporaryFile(std::string_view prefix, int& error) {
  error = 0;
  wchar_t folder[MAX_PATH + 1] = {};
  wchar_t name[MAX_PATH + 1] = {};
  const std::wstring widePrefix = wide(std::string(prefix).c_str());
  if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, widePrefix.c_str(), 0, name) == 0) {
    error = errnoOfWindowsError(GetLastError());
    return {};
  }
  return std::filesystem::path(name);
}

long processId() noexcept { return static_cast<long>(GetCurrentProcessId()); }

unsigned availableProcessors() noexcept {
  unsigned count = std::thread::hardware_concurrency();
  DWORD_PTR processMask = 0;
  DWORD_PTR systemMask = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &processMask, &systemMask) != 0) {
    unsigned inAffinity = 0;
    for (; processMask != 0; processMask &= processMask - 1) ++inAffinity;
    if (inAffinity > 0 && (count == 0 || inAffinity < count)) count = inAffinity;
  }
  return count == 0 ? 1 : count;
}

// The console's control events run on a thread of their own: nothing to keep away.
void leaveInterruptionsToMainThread() noexcept {}

void startWithoutInterruptions(const std::function<void()>& start) { start(); }

void* allocateLargeTable(std::size_t bytes, std::size_t alignment) noexcept {
  return _aligned_malloc(bytes == 0 ? 1 : bytes, alignment);
}

void freeLargeTable(void* storage) noexcept { _aligned_free(storage); }

// Files the zqx tool writes.

namespace {

// The console handler runs on a thread of its own: it removes the files
// (open ones are removed when their last handle closes, which the end of the
// process does) and ends the process with the POSIX status of the signal.
BOOL WINAPI removeTemporariesAndEnd(DWORD event) {
  for (TemporarySlot& slot : temporaries) {
    if (slot.used.load(std::memory_order_acquire)) (void)DeleteFileW(slot.path);
  }
  ExitProcess(static_cast<UINT>(128 + (event == CTRL_C_EVENT ? SIGINT : SIGTERM)));
}

// The lock of createHeldFile: one byte beside that of tryLock, so that the
// two never meet, both far past any data.
using zqx::platform::LockOffsetHigh;
using zqx::platform::LockOffsetLow;
constexpr DWORD HeldLockOffsetLow = LockOffsetLow - 1;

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

void removeTemporariesOnInterruption() { (void)SetConsoleCtrlHandler(removeTemporariesAndEnd, TRUE); }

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

int holdFile(int fd) { return lockHeldByte(handleOf(fd)) ? 0 : errnoOfWindowsError(GetLastError()); }

bool removeIfAbandoned(const std::filesystem::path& path) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  FileStatus status;
  bool gone = describe(handle, &status) == 0 && status.kind == FileKind::Regular && lockWriterByte(handle) &&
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

int syncFile(int fd) { return FlushFileBuffers(handleOf(fd)) ? 0 : errnoOfWindowsError(GetLastError()); }

// Windows offers no sync of a folder's names; its file systems keep a rename
// in their own journal.
int syncFolder(const std::filesystem::path&) { return 0; }

int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  return MoveFileExW(from.c_str(), to.c_str(), 0) ? 0 : errnoOfWindowsError(GetLastError());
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

bool realUserMayWrite(const std::filesystem::path& path, bool isFolder) {
  return isFolder || _waccess(path.c_str(), 2) == 0;
}

}  // namespace zqx2csv::os

#endif  // _WIN32
