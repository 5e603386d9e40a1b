// SPDX-License-Identifier: MIT
// The file calls as the code above uses them: through the table of
// system-calls.h, interruptions retried, short reads and writes resumed, and
// every result a status: 0 or an error number (errors.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/errors.h"
#include "platform/file-status.h"
#include "platform/system-calls.h"

namespace zqx::platform {

[[nodiscard]] int openFile(const char* path, unsigned flags, int& fd);
[[nodiscard]] int openFile(const std::filesystem::path& path, unsigned flags, int& fd);
[[nodiscard]] int closeFile(int fd);

// Writes every byte, resuming after short writes and interruptions. Returns 0,
// or the error number of the failing call (a write that makes no progress
// counts as a full disk); EINTR when an interruption the run has not yet
// answered came before or during the write. Once the run is interrupted, a
// write that would wait for a pipe's reader gives up with EAGAIN.
// `written` receives the bytes that did go out.
[[nodiscard]] int writeAll(int fd, std::string_view bytes, std::size_t& written);

// Reads at most `size` bytes, resuming after interruptions. Returns 0 with
// `got` = 0 at end of input, or the error number; EINTR when the run was
// interrupted while it waited.
[[nodiscard]] int readSome(int fd, char* buffer, std::size_t size, std::size_t& got);

// Reads `bytes` bytes at `offset`, resuming short reads; EndOfFile when the
// file ends first.
[[nodiscard]] int readFully(int fd, std::uint64_t offset, unsigned char* destination, std::size_t bytes);

// Writes every byte of the pieces at `offset`, resuming after short writes.
// The pieces are consumed (their pointers and sizes advanced).
inline constexpr int MaxPieces = 1024;
[[nodiscard]] int writePiecesAt(int fd, Piece* pieces, int count, std::uint64_t offset);

[[nodiscard]] int truncateFile(int fd, FileOffset length);
[[nodiscard]] int currentOffset(int fd, FileOffset& offset);
[[nodiscard]] int seekTo(int fd, FileOffset offset);

[[nodiscard]] int fileStatus(int fd, FileStatus& status);
[[nodiscard]] int pathStatus(const char* path, FileStatus& status);
[[nodiscard]] int pathStatus(const std::filesystem::path& path, FileStatus& status);

// Makes a file's written bytes durable (they survive a power loss).
[[nodiscard]] int syncFile(int fd);
// Makes the names in a folder durable (a rename in it); a file system or a
// system that cannot sync a folder counts as done.
[[nodiscard]] int syncFolder(const std::filesystem::path& folder);

// A lock of an open file, never waited for: `busy` is set when another open
// of the file holds a conflicting lock.
[[nodiscard]] int tryLock(int fd, LockKind kind, bool& busy);

// Puts `from` in the place of `to` in one step, replacing it.
[[nodiscard]] int replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);
[[nodiscard]] int removeFile(const std::filesystem::path& path);

// Gives the open file the permission bits of `like` (nothing where the system has none).
[[nodiscard]] int copyPermissions(int fd, const FileStatus& like);

// Advice that the file will be read from start to end; nothing where not supported.
void adviseSequentialReading(int fd) noexcept;

}  // namespace zqx::platform
