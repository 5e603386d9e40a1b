// The operating-system calls of the channels, behind one replaceable table so
// that tests can make a disk fill up, a write fall short or an open be refused.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace zqx2csv::os {

struct FileCalls {
  int (*open)(const char* path, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, std::size_t size);
  ssize_t (*write)(int fd, const void* buffer, std::size_t size);
  off_t (*seek)(int fd, off_t offset, int whence);
  int (*truncate)(int fd, off_t length);
  int (*fileStatus)(int fd, struct stat* status);
  int (*pathStatus)(const char* path, struct stat* status);
  int (*close)(int fd);
};

// The calls in force; the real system calls unless a test replaced them.
const FileCalls& fileCalls();
const FileCalls& systemFileCalls();
void setFileCalls(const FileCalls& calls);

// The outcome of a call: 0, or the error number it failed with.
int openFile(const char* path, int flags, mode_t mode, int& fd);

// Writes every byte, resuming after short writes and interruptions. Returns 0,
// or the error number of the failing call (a write that makes no progress
// counts as a full disk); EINTR when the run was interrupted while it waited.
// `written` receives the bytes that did go out.
int writeAll(int fd, std::string_view bytes, std::size_t& written);

// Reads at most `size` bytes, resuming after interruptions. Returns 0 with
// `got` = 0 at end of input, or the error number; EINTR when the run was
// interrupted while it waited.
int readSome(int fd, char* buffer, std::size_t size, std::size_t& got);

int closeFile(int fd);
int truncateFile(int fd, off_t length);
int currentOffset(int fd, off_t& offset);
int seekTo(int fd, off_t offset);

// Outputs shared with other processes, and interruptions.

// Takes an exclusive lock on the open file without waiting: 0, EWOULDBLOCK
// when another process holds a lock on it, or another error number.
[[nodiscard]] int lockExclusive(int fd);

// Opens a FIFO for writing only, failing at once (ENXIO) when no process has
// it open for reading, then makes later writes wait for the reader as usual.
[[nodiscard]] int openFifoForWriting(const char* path, int& fd);

[[nodiscard]] int removeFile(const char* path);

// Catches SIGINT, SIGTERM and SIGHUP: the run is then interrupted, and a read
// or write waiting for the console or a pipe returns EINTR instead of being
// resumed (see writeAll and readSome).
void catchInterruptions();

// The signal that interrupted the run, 0 when none has.
int interruption();

// The exit status customary for the interruption: 128 + the signal number.
int interruptedExitStatus();

// Tests only: as if `signal` had arrived (0: clears it).
void setInterruptionForTesting(int signal);

}  // namespace zqx2csv::os
