// SPDX-License-Identifier: MIT
// What is known of an open file or a name: its kind, its identity, its size,
// its permissions and when its status last changed.
#pragma once

#include <cstdint>

namespace zqx::platform {

using FileOffset = std::int64_t;

enum class FileKind { Regular, Directory, Fifo, Other };

struct FileStatus {
  FileKind kind = FileKind::Other;
  std::uint64_t device = 0;  // with `inode`: the same pair is the same file
  std::uint64_t inode = 0;
  FileOffset size = 0;
  std::uint32_t permissions = 0;  // the POSIX permission bits; 0 where the system has none
  std::int64_t changeSeconds = 0;  // the status change time
  std::int64_t changeNanoseconds = 0;

  bool regular() const { return kind == FileKind::Regular; }
  bool sameFile(const FileStatus& other) const { return device == other.device && inode == other.inode; }
  bool sameChange(const FileStatus& other) const {
    return size == other.size && changeSeconds == other.changeSeconds && changeNanoseconds == other.changeNanoseconds;
  }
};

}  // namespace zqx::platform
