// SPDX-License-Identifier: MIT
// Test support: a file held open through a Windows share mode.
#include "support/file-held-open.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace zqxtest {

#ifdef _WIN32

FileHeldOpen::FileHeldOpen(const std::filesystem::path& path, Sharing sharing) {
  const DWORD share = sharing == Sharing::DenyWrite ? FILE_SHARE_READ : 0;
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) handle_ = handle;
}

FileHeldOpen::~FileHeldOpen() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

void setReadOnly(const std::filesystem::path& path, bool readOnly) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  (void)SetFileAttributesW(path.c_str(), readOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                                                  : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)));
}

#else

FileHeldOpen::FileHeldOpen(const std::filesystem::path&, Sharing) {}

FileHeldOpen::~FileHeldOpen() = default;

void setReadOnly(const std::filesystem::path& path, bool readOnly) {
  namespace fs = std::filesystem;
  const fs::perms writeBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(path, writeBits, readOnly ? fs::perm_options::remove : fs::perm_options::add);
}

#endif

}  // namespace zqxtest
