// SPDX-License-Identifier: MIT
// The per-thread message of the last failed C call, shared by reader and writer.
#pragma once

#include <string>

namespace zqx::detail {

void setLastError(std::string message);
const char* lastErrorText();

}  // namespace zqx::detail
