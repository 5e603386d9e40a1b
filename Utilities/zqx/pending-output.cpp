// Temporary name, then rename.
#include "pending-output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "command-line.h"

namespace zqxtool {

PendingOutput::PendingOutput(const std::filesystem::path& finalPath) : finalPath_(finalPath) {
  if (finalPath.filename().empty()) throw UsageError("'" + finalPath.string() + "' is not a file name");
  temporaryPath_ = finalPath;
  temporaryPath_.replace_filename("." + finalPath.filename().string() + ".partial-" + std::to_string(::getpid()));
}

PendingOutput::~PendingOutput() {
  if (!committed_) {
    std::error_code ignored;
    std::filesystem::remove(temporaryPath_, ignored);
  }
}

void PendingOutput::commit() {
  if (std::rename(temporaryPath_.c_str(), finalPath_.c_str()) != 0) {
    throw CommandError("cannot rename " + temporaryPath_.string() + " to " + finalPath_.string() + ": " +
                       std::strerror(errno));
  }
  committed_ = true;
}

}  // namespace zqxtool
