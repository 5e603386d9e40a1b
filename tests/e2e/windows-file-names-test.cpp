// SPDX-License-Identifier: MIT
// Output names Windows cannot give a file (device names, forbidden
// characters, a trailing dot): the run stops at that file's opening with the
// system's text for a name it cannot parse, writes nothing anywhere (no
// device, no file of another name), and zqx check names each such output.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/control-file.h"
#include "support/error-report.h"
#include "support/program-under-test.h"
#include "support/run-program.h"
#include "support/model-fixture.h"

namespace zqxtest {
namespace {

TEST(WindowsFileNames, AreRefusedAtTheirOpeningAndNamedByZqxCheck) {
#ifndef _WIN32
  GTEST_SKIP() << "these names are ordinary file names on POSIX systems";
#else
  const char* const names[] = {"nul.csv", "aux.csv", "com1.csv", "con.csv", "LPT9.txt", "prn",
                               "a\"b.csv", "a*b.csv", "a?b.csv", "a<b.csv", "a>b.csv", "a|b.csv",
                               "a:b.csv",  "trail.", "a\x01z.csv"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    TempDir dir;
    ControlSpec settings;
    settings.variables = {2, 3};
    settings.segments = {1, 3};
    settings.csvNames = std::vector<std::string>{"b.csv", name};
    writeFixture(dir / "model.zqx", 3, 3, 5);
    writeFile(dir / "ZQX2CSV.CTL", dialogueControlFile(settings));

    const ProgramResult check = runProgram(ZQX_TOOL_EXE, {"check"}, dir.path());
    EXPECT_EQ(check.exitStatus, 1);
    EXPECT_NE(check.out.find("is not a name Windows can give a file"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("The filename, directory name, or volume label syntax is incorrect."),
              std::string::npos);

    const ProgramResult run = runProgram(ZQX2CSV_EXE, {}, dir.path());
    EXPECT_EQ(run.exitStatus, 255);
    EXPECT_EQ(run.err,
              systemErrorReport("The filename, directory name, or volume label syntax is incorrect.", "OPEN", 21));
    EXPECT_EQ(folderEntries(dir.path()), (std::vector<std::string>{"ZQX2CSV.CTL", "b.csv", "model.zqx"}));
  }
#endif
}

}  // namespace
}  // namespace zqxtest
