// SPDX-License-Identifier: MIT
// The library's only door to the operating system: opening, positioned and
// scattered reads and writes, locks, replacement and removal of files (the
// last three declared in platform-files.h, which the program calls as well).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "zqxread-internal/platform-files.h"
#include "zqxread-internal/utf8-paths.h"

// Every call returns 0 or a system error number: errno on POSIX systems; on
// Windows the system's error code, turned into the errno value of the same
// meaning where one exists (so that every error text is the same on both).
// Files are descriptors (an int, -1 for none) on every system; names are the
// paths of our code, UTF-8 on Windows.
namespace zqx::platform {

// A path from a UTF-8 name (the names the C interface is given): on Windows a
// path made from a plain string would read it in the system's code page.
inline std::filesystem::path pathFromUtf8(std::string_view name) { return system::pathFromUtf8(name); }

// One piece of a scattered read or gathered write.
struct Piece {
  void* data;
  std::size_t size;
};

// What is known of an open file or a name.
struct FileInfo {
  bool regular = false;
  std::uint64_t size = 0;
  std::uint64_t device = 0;  // with `inode`: the same pair is the same file
  std::uint64_t inode = 0;
  std::uint32_t permissions = 0;  // the POSIX permission bits; 0 where the system has none
};

// How a file is opened. Every open is closed on exec, never waits (a FIFO is
// opened at once, to be refused as not a regular file), and never becomes a
// controlling terminal. The model file is opened sharing everything, so that
// a writer may go on appending, renaming or removing it while we read.
enum class OpenMode {
  ReadShared,       // read only
  Probe,            // read only, or write only when reading is refused: to look at a file
  ReadWrite,        // an existing file, for reading and writing
  CreateNoFollow,   // for reading and writing, created when missing; a link is refused
};

[[nodiscard]] int openFile(const std::filesystem::path& path, OpenMode mode, int& fd);
[[nodiscard]] int closeFile(int fd);

[[nodiscard]] int fileInfo(int fd, FileInfo& info);
[[nodiscard]] int pathInfo(const std::filesystem::path& path, FileInfo& info);

// Reads up to `count` bytes at `offset`, continuing after short reads; `got`
// is below `count` only at the end of the file.
[[nodiscard]] int readAt(int fd, void* buffer, std::size_t count, std::uint64_t offset, std::size_t& got);

// One scattered read at `offset` into the pieces (at most MaxPieces of
// them); `got` is what that read gave, 0 at the end of the file.
inline constexpr int MaxPieces = 1024;
[[nodiscard]] int readPiecesAt(int fd, const Piece* pieces, int count, std::uint64_t offset, std::size_t& got);

// Writes every byte of the pieces at `offset`, continuing after short writes.
// The pieces are consumed (their pointers and sizes advanced).
[[nodiscard]] int writePiecesAt(int fd, Piece* pieces, int count, std::uint64_t offset);

[[nodiscard]] int truncateFile(int fd, std::uint64_t length);

// Gives the open file the permission bits of `like` (nothing where the system has none).
[[nodiscard]] int copyPermissions(int fd, const FileInfo& like);

// Advice that the file will be read from start to end; nothing where not supported.
void adviseSequentialReading(int fd) noexcept;

// The system's text for an error number of the calls above.
std::string errorText(int error);

// Makes a file's written bytes durable (they survive a power loss); 0 or the error number.
[[nodiscard]] int syncFile(int fd);
// Makes the names in a folder durable (a rename in it); a file system that
// cannot sync a folder counts as done. 0 or the error number.
[[nodiscard]] int syncFolder(const std::filesystem::path& folder);

// The error numbers the callers test for.
[[nodiscard]] bool isMissing(int error);  // nothing carries the name
[[nodiscard]] bool isAccessDenied(int error);

}  // namespace zqx::platform
