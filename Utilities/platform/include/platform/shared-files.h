// SPDX-License-Identifier: MIT
// Files shared with other processes: held files that tell a live writer from
// an abandoned one, temporary files, FIFOs, renames that never replace, and
// what the real user may write.
#pragma once

#include <filesystem>
#include <string_view>

namespace zqx::platform {

// Creates (or truncates) `path` for reading and writing, held by a lock that
// another process's removeIfAbandoned sees until the descriptor is closed,
// and that does not meet the locks of tryLock (which a ZQX writer of the
// same file takes). Returns the descriptor, or -1 with errno set.
[[nodiscard]] int createHeldFile(const std::filesystem::path& path);
// Takes the lock of createHeldFile on a file already open for writing; 0 or the error number.
[[nodiscard]] int holdFile(int fd);
// Removes the file when no live process holds it (neither the lock of
// createHeldFile nor that of tryLock): its writer is gone. True when removed.
bool removeIfAbandoned(const std::filesystem::path& path);

// A new file with a unique name in the system's temporary folder, closed;
// empty with `error` set when none could be made.
std::filesystem::path createTemporaryFile(std::string_view prefix, int& error);

// Opens a FIFO for writing only, failing at once (ENXIO) when no process has
// it open for reading, then makes later writes wait for the reader as usual.
[[nodiscard]] int openFifoForWriting(const char* path, int& fd);

// Gives `from` the name `to` when no file has it (EEXIST otherwise), in one step.
[[nodiscard]] int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Whether the real user (not the effective one, as a set-user-ID view would
// say) may write the existing file, or create files in the folder. Windows
// answers for a file's read-only attribute only, and always yes for a
// folder: the write itself then reports what it meets.
[[nodiscard]] bool realUserMayWrite(const std::filesystem::path& path, bool isFolder);

}  // namespace zqx::platform
