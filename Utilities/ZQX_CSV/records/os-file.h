// SPDX-License-Identifier: MIT
// The operating-system calls of the program and of the zqx tool: files behind
// one replaceable table, so that tests can make a disk fill up, a write fall
// short or an open be refused; the standard streams, locks, renames and
// large tables beside it (locks, replacement and removal are the library's).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "zqxread-internal/platform-files.h"

// Files are descriptors (an int, -1 for none) on every system, and names are
// UTF-8. A failing call of the table returns -1 and leaves its error number
// in errno; every status below is 0 or such an error number: the system's
// own on POSIX systems, and on Windows the system's code turned into the
// errno value of the same meaning where one exists (so that every report
// reads the same), or into a number of its own that errorText describes.
namespace zqx2csv::os {

using FileOffset = std::int64_t;
using ByteCount = std::ptrdiff_t;

// How a file is opened: one access, then any of the other bits. Every open is
// closed on exec and never becomes a controlling terminal.
inline constexpr unsigned OpenReadOnly = 0;
inline constexpr unsigned OpenReadWrite = 1;
inline constexpr unsigned OpenAccessMask = 3;
inline constexpr unsigned OpenCreate = 4;     // created when missing
inline constexpr unsigned OpenExclusive = 8;  // with OpenCreate: refused when it exists
inline constexpr unsigned OpenNoFollow = 16;  // a symbolic link is refused
inline constexpr unsigned OpenNoWait = 32;    // a FIFO opens at once, without waiting for its other end

enum class FileKind { Regular, Directory, Fifo, Other };

struct FileStatus {
  FileKind kind = FileKind::Other;
  std::uint64_t device = 0;  // with `inode`: the same pair is the same file
  std::uint64_t inode = 0;
  FileOffset size = 0;
};

enum class SeekFrom { Start, Current };

struct FileCalls {
  int (*open)(const char* path, unsigned flags);
  ByteCount (*read)(int fd, void* buffer, std::size_t size);
  ByteCount (*write)(int fd, const void* buffer, std::size_t size);
  FileOffset (*seek)(int fd, FileOffset offset, SeekFrom from);
  int (*truncate)(int fd, FileOffset length);
  int (*fileStatus)(int fd, FileStatus* status);
  int (*pathStatus)(const char* path, FileStatus* status);
  int (*close)(int fd);
};

// The calls in force; the real system calls unless a test replaced them.
const FileCalls& fileCalls();
const FileCalls& systemFileCalls();
void setFileCalls(const FileCalls& calls);

// The calls of the table with interruptions retried, returning a status.
[[nodiscard]] int openFile(const char* path, unsigned flags, int& fd);

// Writes every byte, resuming after short writes and interruptions. Returns 0,
// or the error number of the failing call (a write that makes no progress
// counts as a full disk); EINTR when an interruption the run has not yet
// answered came before or during the write. Once the run is interrupted, a
// write that would wait for a pipe's reader gives up with EAGAIN.
// `written` receives the bytes that did go out.
[[nodiscard]] int writeAll(int fd, std::string_view bytes, std::size_t& written);

// True unless a write to `fd` (a pipe, FIFO or terminal) would wait for its
// reader; a write of up to PipeRoomWhenWritable bytes then goes in at once.
[[nodiscard]] bool writableWithoutWaiting(int fd) noexcept;
inline constexpr std::size_t PipeRoomWhenWritable = 512;

// Reads at most `size` bytes, resuming after interruptions. Returns 0 with
// `got` = 0 at end of input, or the error number; EINTR when the run was
// interrupted while it waited.
[[nodiscard]] int readSome(int fd, char* buffer, std::size_t size, std::size_t& got);

[[nodiscard]] int closeFile(int fd);
[[nodiscard]] int truncateFile(int fd, FileOffset length);
[[nodiscard]] int currentOffset(int fd, FileOffset& offset);
[[nodiscard]] int seekTo(int fd, FileOffset offset);
[[nodiscard]] int fileStatus(int fd, FileStatus& status);
[[nodiscard]] int pathStatus(const char* path, FileStatus& status);

// What a report says of an error number, told apart by the situation.
enum class ErrorKind { NotFound, PathNotFound, AccessDenied, InUse, DiskFull, NoReader, Other };
[[nodiscard]] ErrorKind errorKind(int error);
// The system's own text for an error number (of the kind Other).
std::string errorText(int error);

// The program's arguments after its name, in UTF-8: argv as it is on POSIX
// systems; on Windows from the wide command line, because argv holds them in
// the system's code page, which loses a name such as "水質" on the way.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The standard streams as the program needs them: a closed pipe gives a
// write error instead of ending the process, and on Windows no byte is
// translated (every record ends in exactly CR LF). Called once at start.
void prepareStandardStreams() noexcept;

// Every byte to standard error, past interruptions and short writes; false
// when it refuses them. Needs no memory, so a report can use it.
bool writeToStandardError(std::string_view bytes) noexcept;

[[nodiscard]] bool standardErrorIsTerminal() noexcept;

// Locks of an open file, never waited for; replacement of one file by another
// in one step; removal (see platform-files.h): the library's own calls, so
// that a lock the program takes is the one the ZQX writer meets.
using zqx::platform::LockKind;
using zqx::platform::removeFile;
using zqx::platform::replaceFile;
using zqx::platform::tryLock;

// A C stream on a named file (mode as for fopen); null with errno set.
std::FILE* openStream(const std::filesystem::path& path, const char* mode);

// A name as its bytes came from a control file or the console, in UTF-8: on
// Windows the bytes themselves when they are valid UTF-8, else text in the
// system's ANSI code page (what an editor saves there by default), turned
// into UTF-8; on POSIX systems the bytes as they stand.
std::string utf8NameFromBytes(std::string_view bytes);

// A path from a UTF-8 name, and the UTF-8 name of a path.
std::filesystem::path pathFromUtf8(std::string_view name);
std::string utf8Name(const std::filesystem::path& path);

// A new file with a unique name in the system's temporary folder, closed;
// empty with `error` set when none could be made.
std::filesystem::path createTemporaryFile(std::string_view prefix, int& error);

[[nodiscard]] long processId() noexcept;

// Processors this process may run on: the hardware's count bounded by the
// process's processor affinity; at least 1.
[[nodiscard]] unsigned availableProcessors() noexcept;

// Keeps the interruption signals away from the calling thread (a worker), so
// that they reach the main thread and cut short the write it waits in.
void leaveInterruptionsToMainThread() noexcept;

// Runs `start`, which starts a thread, with the interruption signals kept
// from the calling thread meanwhile: the new thread is born without them, so
// a signal never lands on a worker before it has turned them away (the main
// thread then takes it as soon as `start` returns).
void startWithoutInterruptions(const std::function<void()>& start);

// Storage for a large table, aligned to `alignment` (a power of two) and
// given in huge pages where the system offers them; null when refused.
void* allocateLargeTable(std::size_t bytes, std::size_t alignment) noexcept;
void freeLargeTable(void* storage) noexcept;

// Outputs shared with other processes, and interruptions.

// Opens a FIFO for writing only, failing at once (ENXIO) when no process has
// it open for reading, then makes later writes wait for the reader as usual.
[[nodiscard]] int openFifoForWriting(const char* path, int& fd);

// Catches SIGINT, SIGTERM and SIGHUP (on Windows, the console's Ctrl-C,
// Ctrl-Break and close events): the run is then interrupted, and a read
// or write waiting for the console or a pipe returns EINTR instead of being
// resumed (see writeAll and readSome).
void catchInterruptions();

// The signal that interrupted the run, 0 when none has.
int interruption();

// The run has reported the interruptions so far: writes that complete its
// records go on until another signal comes.
void answerInterruption();

// The exit status customary for the interruption: 128 + the signal number.
int interruptedExitStatus();

// Tests only: as if `signal` had arrived (0: clears it).
void setInterruptionForTesting(int signal);

// Records an interruption by `signal`; called by the system's handler.
void noteInterruption(int signal) noexcept;

// Files the zqx tool writes: complete under a temporary name, then renamed.

// SIGINT, SIGTERM and SIGHUP (on Windows, the console's Ctrl-C, Ctrl-Break
// and close events) remove the temporary files registered below, then end
// the process with status 128 + the signal number; on POSIX systems SIGPIPE
// is ignored, so a write to a reader that left fails with EPIPE and is reported.
void removeTemporariesOnInterruption();

// Registers a file that an interruption must remove; returns a slot for
// forgetTemporary (-1 when every slot is taken: the file is then removed only
// by a later writer's sweep). Not to be called from a signal handler.
[[nodiscard]] int rememberTemporary(const std::filesystem::path& path);
void forgetTemporary(int slot) noexcept;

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

// Makes a file's written bytes durable; 0 or the error number.
[[nodiscard]] int syncFile(int fd);
// Makes the names in a folder durable (a rename in it); a file system or a
// system that cannot sync a folder counts as done. 0 or the error number.
[[nodiscard]] int syncFolder(const std::filesystem::path& folder);

// Gives `from` the name `to` when no file has it (EEXIST otherwise), in one step.
[[nodiscard]] int renameWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// A C stream (mode as for fdopen) on a second descriptor of the open file
// `fd`, so that closing the stream leaves `fd` open; null with errno set.
std::FILE* openStreamOnCopy(int fd, const char* mode);

// Whether the real user (not the effective one, as a set-user-ID view would
// say) may write the existing file, or create files in the folder. Windows
// answers for a file's read-only attribute only, and always yes for a
// folder: the write itself then reports what it meets.
[[nodiscard]] bool realUserMayWrite(const std::filesystem::path& path, bool isFolder);

}  // namespace zqx2csv::os
