// SPDX-License-Identifier: MIT
// Where a writer's file lives while it is written: a new file is built under a
// temporary name beside its target and renamed over it when its first step (or
// its close) comes; every writer holds an exclusive lock on its file, so a
// second writer of the same path is refused instead of mixing the two.
#pragma once

#include <filesystem>
#include <string>

namespace zqx::detail {

struct WriterFile {
  int fd = -1;
  std::filesystem::path target;     // the name the file will carry
  std::filesystem::path temporary;  // where it is built; empty once published
};

// Creates (or takes over a stale) temporary file beside `target`, locked and
// empty. Throws WriteError when `target` is not a regular file or another
// writer holds it or its temporary.
WriterFile createLockedTemporary(const std::filesystem::path& target);

// Syncs the temporary file, renames it over its target and syncs the folder,
// so that after a power loss the name holds the old file or the new one with
// its header; the lock stays with the file.
void publish(WriterFile& file);

// Removes the temporary file of a writer that failed before publishing, and closes it.
void abandon(WriterFile& file) noexcept;

// Opens an existing file for reading and writing, locked. Throws WriteError.
WriterFile openLockedExisting(const std::filesystem::path& target);

}  // namespace zqx::detail
