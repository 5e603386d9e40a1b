// SPDX-License-Identifier: MIT
// Which zqx2csv build the end-to-end tests run.
#include "support/program-under-test.h"

#include <cstdlib>
#include <string_view>

namespace zqxtest {

const char* zqx2csvWithThreads(int threads) {
  switch (threads) {
    case 1: return ZQX2CSV_THREADS1_PROGRAM;
    case 2: return ZQX2CSV_THREADS2_PROGRAM;
    case 4: return ZQX2CSV_THREADS4_PROGRAM;
    default: std::abort();  // only these three are built
  }
}

const char* zqx2csvUnderTest() {
  const char* threads = std::getenv("ZQX_TEST_PROGRAM_THREADS");
  if (threads == nullptr || *threads == '\0') return ZQX2CSV_PROGRAM;
  const std::string_view count = threads;
  if (count == "1") return zqx2csvWithThreads(1);
  if (count == "2") return zqx2csvWithThreads(2);
  if (count == "4") return zqx2csvWithThreads(4);
  std::abort();  // a test set up with a count that has no build
}

}  // namespace zqxtest
