// SPDX-License-Identifier: MIT
// What a C reader handle names, shared by the handle calls and the legacy layer.
#pragma once

#include <memory>

#include "handle-table.h"
#include "platform/utf8-names.h"
#include "zqxread/model-file.h"
#include "zqxread/zqxreader.h"

namespace zqx::detail {

struct OpenReader {
  explicit OpenReader(const char* path) : file(platform::pathFromUtf8(path)) {}
  ModelFile file;
};

// Every reader handle of the process.
HandleTable<const OpenReader>& readerHandles();

// The reader a handle names while it is open; null once closed, or for a
// handle never given. The reference keeps the file open until it is let go.
inline std::shared_ptr<const OpenReader> findReader(const zqx_reader* handle) { return readerHandles().find(handle); }

}  // namespace zqx::detail
