// SPDX-License-Identifier: MIT
// Test support on Windows: files opened without "b" are binary in the test
// programs too, so that GoogleTest's captured standard error (read back in
// text mode) keeps every CR of the records byte for byte, as on POSIX systems.
#ifdef _WIN32

#include <fcntl.h>
#include <stdlib.h>

namespace {

const int binaryFileMode = [] { return _fmode = _O_BINARY; }();

}  // namespace

#endif  // _WIN32
