// What a C reader handle holds, shared by the handle calls and the legacy layer.
#pragma once

#include "zqxread/model-file.h"

struct zqx_reader {
  explicit zqx_reader(const char* path) : file(path) {}
  zqx::ModelFile file;
};
