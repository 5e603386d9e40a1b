// SPDX-License-Identifier: MIT
// Test support: a file held open by the test the way another program holds
// it on Windows, through the share mode of its open: a spreadsheet program
// reads the file it shows and denies every other writer; some programs deny
// every other open. POSIX systems have no such share modes.
#pragma once

#include <filesystem>

namespace zqxtest {

enum class Sharing {
  DenyWrite,  // others may read, not write (FILE_SHARE_READ)
  DenyAll,    // others may not open it at all (no FILE_SHARE_* bit)
};

class FileHeldOpen {
 public:
  // Opens the existing file for reading with that share mode; isOpen() says
  // whether it is held (never on POSIX systems).
  FileHeldOpen(const std::filesystem::path& path, Sharing sharing);
  ~FileHeldOpen();
  FileHeldOpen(const FileHeldOpen&) = delete;
  FileHeldOpen& operator=(const FileHeldOpen&) = delete;

  bool isOpen() const { return handle_ != nullptr; }

 private:
  void* handle_ = nullptr;  // a HANDLE on Windows
};

// Sets or clears the file's read-only attribute (on POSIX systems its write
// permission bits).
void setReadOnly(const std::filesystem::path& path, bool readOnly);

}  // namespace zqxtest
