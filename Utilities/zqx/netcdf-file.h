// A netCDF file handle that is always closed, and netCDF statuses turned into
// errors that say what was being done.
#pragma once

#include <netcdf.h>

#include <string>

#include "command-line.h"

namespace zqxtool {

inline void checkNetcdf(int status, const std::string& what) {
  if (status != NC_NOERR) throw CommandError(what + ": " + nc_strerror(status));
}

class NetcdfFile {
 public:
  NetcdfFile() = default;
  ~NetcdfFile() {
    if (id_ >= 0) nc_close(id_);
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
