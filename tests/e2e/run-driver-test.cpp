// SPDX-License-Identifier: MIT
// The real executable: the banner bytes, the orderly end, and the run-time
// error report on standard error when console output cannot be written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/error-report.h"
#include "support/process.h"
#include "support/program-under-test.h"
#include "support/run-program.h"

namespace zqxtest {
namespace {

const std::string Banner = crlf({
    " *******************************************************************",
    " * ZZZZZZZ  QQQQQQQQ  XX   XX 222222222 CCCCCCCC SSSSSSSS VV    VV *",
    " *      ZZ QQ      QQ XX   XX        22 CC       SS       VV    VV *",
    " *     ZZ  QQ      QQ  XX XX         22 CC       SS       VV    VV *",
    " *    ZZ   QQ      QQ   XXX   2222222   CC       SSSSSSSS VV    VV *",
    " *   ZZ    QQ   QQ QQ  XX XX  22        CC              S VV    VV *",
    " *  ZZ     QQ    QQQ  XX   XX 22        CC              S  VV  VV  *",
    " * ZZZZZZZ  QQQQQQ QQ XX   XX 222222222 CCCCCCCC SSSSSSSS    VV    *",
    " *******************************************************************",
    " * Version: 1.0                               Build Date: 11/29/11 *",
    " * See Interface Users Document Utilities Section for Instructions *",
    " *******************************************************************",
    " ",
});

TEST(RunDriver, WritesTheBannerFirstAndEndsOrderly) {
  TempDir dir;
  // Without a control file the run asks for one; a named control file that
  // cannot be opened ends the run without the report, with status 1.
  const ProgramResult result = runProgram(ZQX2CSV_EXE, {}, dir.path(), "Y\nmissing.ctl\n");
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "");
  ASSERT_GE(result.out.size(), Banner.size());
  EXPECT_EQ(result.out.substr(0, Banner.size()), Banner);
  EXPECT_EQ(Banner.size(), 12u * (1u + 67u + 2u) + 3u);  // guards the expected text itself
}

TEST(RunDriver, AConsoleThatCannotBeWrittenEndsWithTheReport) {
#ifdef _WIN32
  GTEST_SKIP() << "sends the console to /dev/full, a Linux device, through /bin/sh";
#else
  TempDir dir;
  const ProgramResult result =
      runProgram("/bin/sh", {"-c", "exec " + shellCommand(ZQX2CSV_EXE) + " >/dev/full"}, dir.path());
  EXPECT_EQ(result.exitStatus, 255);
  EXPECT_EQ(result.err, systemErrorReport("There is not enough space on the disk.", "WRITE", 6));
#endif
}

}  // namespace
}  // namespace zqxtest
