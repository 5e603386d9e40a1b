// SPDX-License-Identifier: MIT
// What a C reader handle holds, shared by the handle calls and the legacy layer.
#pragma once

#include "platform/utf8-names.h"
#include "zqxread/model-file.h"

struct zqx_reader {
  explicit zqx_reader(const char* path) : file(zqx::platform::pathFromUtf8(path)) {}
  zqx::ModelFile file;
};
