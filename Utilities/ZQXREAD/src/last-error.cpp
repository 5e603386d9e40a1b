// SPDX-License-Identifier: MIT
// One message per thread, so that threads never see each other's failures.
#include "last-error.h"

#include "zqxread/zqxreader.h"

namespace zqx::detail {

namespace {
thread_local std::string lastError;
}

void setLastError(std::string message) { lastError = std::move(message); }
const char* lastErrorText() { return lastError.c_str(); }

}  // namespace zqx::detail

extern "C" const char* zqx_last_error(void) { return zqx::detail::lastErrorText(); }
