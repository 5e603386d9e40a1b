// SPDX-License-Identifier: MIT
// The replaceable table of the file calls that the reader library, the
// program and the zqx tool make: every open, read, write, positioned read and
// write, seek, truncation, sync, lock, rename, removal and status goes through
// it, so that a test can make a disk fill up, a write fall short or an open
// be refused, on every system, by replacing one entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "platform/file-status.h"

// Files are descriptors (an int, -1 for none) on every system, and names are
// UTF-8. A failing entry returns -1 and leaves its error number in errno (see
// errors.h); the calls of files.h retry, loop and turn it into a status.
namespace zqx::platform {

using ByteCount = std::ptrdiff_t;

// How a file is opened: one access, then any of the other bits. Every open is
// closed on exec and never becomes a controlling terminal, and on Windows is
// shared with other readers and writers and with whoever renames or removes it.
inline constexpr unsigned OpenReadOnly = 0;
inline constexpr unsigned OpenReadWrite = 1;
inline constexpr unsigned OpenWriteOnly = 2;
inline constexpr unsigned OpenAccessMask = 3;
inline constexpr unsigned OpenCreate = 4;     // created when missing
inline constexpr unsigned OpenExclusive = 8;  // with OpenCreate: refused when it exists
inline constexpr unsigned OpenNoFollow = 16;  // a symbolic link is refused
inline constexpr unsigned OpenNoWait = 32;    // a FIFO opens at once, without waiting for its other end
// A folder opens too, to be told apart by its status, as a POSIX system opens
// one for reading; without it Windows refuses a folder as POSIX refuses one
// for writing (EISDIR, or EEXIST for an exclusive create).
inline constexpr unsigned OpenFolders = 64;

enum class SeekFrom { Start, Current };

// Locks held by an open file, never waited for. A lock goes with the file's close.
enum class LockKind { Shared, Exclusive };

// One piece of a scattered read or gathered write.
struct Piece {
  void* data;
  std::size_t size;
};

struct SystemCalls {
  int (*open)(const char* path, unsigned flags);
  int (*close)(int fd);
  ByteCount (*read)(int fd, void* buffer, std::size_t size);
  ByteCount (*write)(int fd, const void* buffer, std::size_t size);
  // One read at `offset`; 0 at the end of the file.
  ByteCount (*readAt)(int fd, void* buffer, std::size_t size, FileOffset offset);
  // One gathered write of up to `count` pieces at `offset`; the bytes written.
  ByteCount (*writePiecesAt)(int fd, const Piece* pieces, int count, FileOffset offset);
  FileOffset (*seek)(int fd, FileOffset offset, SeekFrom from);
  int (*truncate)(int fd, FileOffset length);
  int (*sync)(int fd);
  int (*syncFolder)(const char* path);  // "" for the working folder
  // EWOULDBLOCK when another open of the file (in this process or another)
  // holds a conflicting lock.
  int (*lock)(int fd, LockKind kind);
  int (*rename)(const char* from, const char* to);  // replaces `to`
  int (*remove)(const char* path);
  int (*fileStatus)(int fd, FileStatus* status);
  int (*pathStatus)(const char* path, FileStatus* status);
};

// The calls in force: the system's own unless a test replaced some.
const SystemCalls& systemCalls();
const SystemCalls& defaultSystemCalls();
void setSystemCalls(const SystemCalls& calls);

// Replaces one entry of the table in force, the others kept.
template <typename Call>
void replaceSystemCall(Call SystemCalls::*entry, Call replacement) {
  SystemCalls calls = systemCalls();
  calls.*entry = replacement;
  setSystemCalls(calls);
}

// Replaces the entry `Entry` (such as &SystemCalls::open) while it lives,
// and puts the previous one back when it goes.
template <auto Entry>
class ReplacedSystemCall {
 public:
  using Call = std::remove_reference_t<decltype(std::declval<SystemCalls&>().*Entry)>;
  explicit ReplacedSystemCall(Call replacement) : previous_(systemCalls().*Entry) {
    replaceSystemCall(Entry, replacement);
  }
  ~ReplacedSystemCall() { replaceSystemCall(Entry, previous_); }
  ReplacedSystemCall(const ReplacedSystemCall&) = delete;
  ReplacedSystemCall& operator=(const ReplacedSystemCall&) = delete;

 private:
  Call previous_;
};

}  // namespace zqx::platform
