// SPDX-License-Identifier: MIT
// A netCDF file handle that is always closed, and netCDF statuses turned into
// errors that say what was being done.
#pragma once

#include <netcdf.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "command-line.h"

namespace zqxtool {

// The library's text says "HDF error" for a full disk: the system's reason, when it is one of those, is added.
inline void checkNetcdf(int status, const std::string& what) {
  if (status == NC_NOERR) return;
  const int error = errno;
  std::string text = what + ": " + nc_strerror(status);
  if ((error == ENOSPC || error == EDQUOT || error == EFBIG) && text.find(std::strerror(error)) == std::string::npos) text += " (" + std::string(std::strerror(error)) + ")";
  throw CommandError(text);
}

class NetcdfFile {
 public:
  NetcdfFile() = default;
  ~NetcdfFile() {
    if (id_ >= 0) nc_abort(id_);
  }
  NetcdfFile(const NetcdfFile&) = delete;
  NetcdfFile& operator=(const NetcdfFile&) = delete;

  int* handle() { return &id_; }
  int id() const { return id_; }
  // Closes the file, reporting a failure of the final writes.
  void close(const std::string& name) {
    const int id = id_;
    id_ = -1;
    checkNetcdf(nc_close(id), "cannot write " + name);
  }

 private:
  int id_ = -1;
};

}  // namespace zqxtool
