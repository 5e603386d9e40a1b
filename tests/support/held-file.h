// SPDX-License-Identifier: MIT
// Test support: a file opened and locked by the test, as another process's
// writer holds it, one implementation per operating system.
#pragma once

#include <filesystem>

namespace zqxtest {

class HeldFile {
 public:
  // Opens the file for reading and writing, creating it when missing.
  explicit HeldFile(const std::filesystem::path& path);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool isOpen() const;
  // Takes, without waiting, the exclusive lock that the writers of outputs
  // take (flock on POSIX systems; on Windows LockFileEx on the byte far past
  // the data that they lock); false when another open of the file holds it.
  bool tryLockExclusively();

 private:
  void* handle_ = nullptr;  // a HANDLE on Windows
  int fd_ = -1;             // a descriptor on POSIX systems
};

}  // namespace zqxtest
