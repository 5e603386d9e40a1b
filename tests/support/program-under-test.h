// SPDX-License-Identifier: MIT
// The zqx2csv program the end-to-end tests run: the build's own or, when the
// test's environment sets ZQX_TEST_PROGRAM_THREADS to 1, 2 or 4, the build of
// it whose thread count is fixed at that number.
#pragma once

namespace zqxtest {

const char* zqx2csvUnderTest();

// The build of zqx2csv whose thread count is fixed at 1, 2 or 4.
const char* zqx2csvWithThreads(int threads);

}  // namespace zqxtest

#define ZQX2CSV_EXE (::zqxtest::zqx2csvUnderTest())
