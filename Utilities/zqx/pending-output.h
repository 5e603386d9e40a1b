// SPDX-License-Identifier: MIT
// Where -o writes. A regular file (or a name not yet taken) is written under a
// temporary name beside it and renamed when complete, so that nothing
// half-written ever carries the name; a symbolic link is followed, so the file
// it names is replaced and the link kept. Standard output ("-"), a FIFO and a
// character device (also reached through a link, as /dev/stdout) are written
// directly: they are never replaced, and a FIFO that no process reads is
// refused at once. Any other kind of file (a directory, a socket, a block
// device) is refused.
//
// The temporary file is ".NAME.partial-PID" (platform/temporary-names.h). Its
// writer holds a lock on it
// while it lives and removes it when interrupted by SIGINT, SIGTERM or
// SIGHUP; the temporary files of writers of the same name that were killed
// (their lock is gone) are removed by the next one. A complete file is synced
// before its rename and its folder after, and keeps the permissions of the
// file it replaces.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zqxtool {

class PendingOutput {
 public:
  explicit PendingOutput(const std::string& name);  // throws UsageError or CommandError
  // Removes the temporary file unless commit() succeeded.
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  const std::string& name() const { return name_; }  // as given
  // The name for messages: "standard output" for "-".
  std::string displayName() const { return standardOutput_ ? "standard output" : name_; }
  // True for standard output, a FIFO or a device: written in place, no rename.
  bool isStream() const { return stream_; }
  // Refuses a stream target with a message naming `why` (a command whose
  // output must be a regular file, for example because it is written out of order).
  void requireRegularFile(const std::string& why) const;
  // For a ZQX target: takes, until the output is committed or abandoned, the
  // claim that every ZQX writer of this name takes (an exclusive lock on the
  // name's creation file), and refuses the target while another writer has
  // it open or is creating it. Throws CommandError.
  void claimAsModelFile();

  // The path to create and write: the temporary file (regular targets only).
  const std::filesystem::path& temporaryPath() const { return temporaryPath_; }
  // Creates the temporary file, held by this writer's lock, for a library
  // that writes it by name (and truncates it, keeping the same file).
  void holdTemporary();
  // Opens what is written: the temporary file, the FIFO or device, or standard output.
  std::FILE* open();
  // Closes what open() returned (standard output is flushed) and, for a
  // regular target, gives the complete temporary file its final name.
  void commit(std::FILE* written);
  // Opens what is written, runs `write` on it and commits; when `write`
  // throws, what was opened is closed first and the target is left as it was.
  template <typename Write>
  void writeWith(Write&& write) {
    std::FILE* out = open();
    try {
      write(out);
    } catch (...) {
      if (out != stdout) std::fclose(out);
      throw;
    }
    commit(out);
  }
  // Writes `bytes` whole and commits; throws CommandError with the reason.
  void writeWhole(std::string_view bytes);
  // Syncs the complete temporary file, gives it its final name and syncs the
  // folder; throws CommandError.
  void commit();
  // The same for a target that must not exist: refused (CommandError) when
  // a file of that name appeared meanwhile.
  void commitWithoutReplacing();

 private:
  void syncTemporary();
  std::FILE* openFifo();
  std::string name_;
  std::filesystem::path finalPath_;  // symbolic links followed
  std::filesystem::path temporaryPath_;
  bool stream_ = false;
  bool standardOutput_ = false;
  bool committed_ = false;
  int heldFd_ = -1;                   // the temporary file, locked, when this object created it
  std::vector<int> cleanupSlots_;     // files a signal removes
  std::filesystem::path claimPath_;  // the creation file locked by claimAsModelFile
  int claimFd_ = -1;
  void releaseClaim() noexcept;
  void forgetTemporaries() noexcept;
};

// Removes the temporary files that killed writers of `target` left beside it.
void removeAbandonedTemporaries(const std::filesystem::path& target);

}  // namespace zqxtool
