// SPDX-License-Identifier: MIT
// The zqx tool's own operating-system calls: temporary files removed when a
// signal ends the process, locks that tell a live writer's temporary file
// from a dead one's, syncing files and folders, and an end of the process
// that skips the libraries' exit handlers.
#pragma once

#include <filesystem>

namespace zqxtool::os {

// SIGINT, SIGTERM and SIGHUP remove the registered temporary files, then end
// the process as the signal would (status 128 + signal); SIGPIPE is ignored,
// so a write to a reader that left fails with EPIPE and is reported.
void installSignalHandling();

// Registers a file that a signal must remove; returns a slot for
// forgetTemporary (-1 when every slot is taken: the file is then removed only
// by a later writer's sweep). Not to be called from a signal handler.
[[nodiscard]] int rememberTemporary(const std::filesystem::path& path);
void forgetTemporary(int slot) noexcept;

// Creates (or truncates) `path` for writing, held by a lock that another
// process's staleness test sees until the descriptor is closed. Returns the
// descriptor, or -1 with errno set.
[[nodiscard]] int createHeldFile(const std::filesystem::path& path);

// Takes the lock of createHeldFile on a file already open for writing; 0 or the error number.
[[nodiscard]] int holdFile(int fd);

// Removes the file when no live process holds it (neither the lock of
// createHeldFile nor a ZQX writer's lock): its writer is gone. True when removed.
bool removeIfAbandoned(const std::filesystem::path& path);

// 0, or the error number.
[[nodiscard]] int syncFile(int fd);
[[nodiscard]] int syncFolder(const std::filesystem::path& folder);

// True when `fd` is a terminal.
[[nodiscard]] bool isTerminal(int fd);

// After a failure that may leave a library's state broken (an HDF5 file the
// netCDF library could not close), the process must end without running the
// libraries' exit handlers: endProcess then flushes the standard streams and
// ends at once.
void skipExitHandlers();
[[noreturn]] void endProcess(int status);

}  // namespace zqxtool::os
