// An output file written under a temporary name beside its final one and
// renamed when complete, so that nothing half-written ever carries the name.
#pragma once

#include <filesystem>

namespace zqxtool {

class PendingOutput {
 public:
  explicit PendingOutput(const std::filesystem::path& finalPath);
  // Removes the temporary file unless commit() succeeded.
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  const std::filesystem::path& temporaryPath() const { return temporaryPath_; }
  // Gives the complete temporary file its final name; throws CommandError.
  void commit();

 private:
  std::filesystem::path finalPath_;
  std::filesystem::path temporaryPath_;
  bool committed_ = false;
};

}  // namespace zqxtool
