// SPDX-License-Identifier: MIT
// Test support: a file held open and locked by the test (POSIX and Windows).
#include "support/held-file.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace zqxtest {

#ifdef _WIN32

HeldFile::HeldFile(const std::filesystem::path& path) {
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) handle_ = handle;
}

HeldFile::~HeldFile() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

bool HeldFile::isOpen() const { return handle_ != nullptr; }

bool HeldFile::tryLockExclusively() {
  // Windows locks are mandatory: writers lock one byte far past any data,
  // so that readers are not kept from it.
  OVERLAPPED where{};
  where.Offset = 0xfffffffeu;
  where.OffsetHigh = 0x7fffffffu;
  return handle_ != nullptr &&
         LockFileEx(static_cast<HANDLE>(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                    &where) != 0;
}

#else

HeldFile::HeldFile(const std::filesystem::path& path) { fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644); }

HeldFile::~HeldFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool HeldFile::isOpen() const { return fd_ >= 0; }

bool HeldFile::tryLockExclusively() { return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0; }

#endif

}  // namespace zqxtest
