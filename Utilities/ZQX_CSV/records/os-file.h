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
// counts as a full disk). `written` receives the bytes that did go out.
int writeAll(int fd, std::string_view bytes, std::size_t& written);

// Reads at most `size` bytes, resuming after interruptions. Returns 0 with
// `got` = 0 at end of input, or the error number.
int readSome(int fd, char* buffer, std::size_t size, std::size_t& got);

int closeFile(int fd);
int truncateFile(int fd, off_t length);
int currentOffset(int fd, off_t& offset);
int seekTo(int fd, off_t offset);

}  // namespace zqx2csv::os
