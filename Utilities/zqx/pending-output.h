// Where -o writes. A regular file (or a name not yet taken) is written under a
// temporary name beside it and renamed when complete, so that nothing
// half-written ever carries the name; a symbolic link is followed, so the file
// it names is replaced and the link kept. Standard output ("-"), a FIFO and a
// character device are written directly: they are never replaced. Any other
// kind of file (a directory, a socket, a block device) is refused.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>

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
  // Opens what is written: the temporary file, the FIFO or device, or standard output.
  std::FILE* open();
  // Closes what open() returned (standard output is flushed) and, for a
  // regular target, gives the complete temporary file its final name.
  void commit(std::FILE* written);
  // Gives the complete temporary file its final name; throws CommandError.
  void commit();

 private:
  std::string name_;
  std::filesystem::path finalPath_;  // symbolic links followed
  std::filesystem::path temporaryPath_;
  bool stream_ = false;
  bool standardOutput_ = false;
  bool committed_ = false;
  std::filesystem::path claimPath_;  // the creation file locked by claimAsModelFile
  int claimFd_ = -1;
  void releaseClaim() noexcept;
};

}  // namespace zqxtool
