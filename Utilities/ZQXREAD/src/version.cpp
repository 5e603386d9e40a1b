// SPDX-License-Identifier: MIT
// The version this library was built as.
#include "zqxread/version.h"

extern "C" const char* zqx_version(void) { return ZQXREAD_VERSION_STRING; }
