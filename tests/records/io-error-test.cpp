// SPDX-License-Identifier: MIT
// The run-time error report: its exact bytes, the texts of operating-system
// errors, and the channels completed before the run ends.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "containers/table-storage.h"
#include "run-end-capture.h"

namespace zqxtest {
namespace {

using zqx2csv::IoOperation;

// Runs calls that end the run inside capture, which hands back whether the run ended, its exit
// status and the bytes sent to standard error, and holds these against exact values. Files in dir_
// are read back only after capture returns, once the end of the run has completed them. The last
// test ends no run: it asks systemErrorText directly for the text that belongs to an error number
// and a path.
class ErrorReport : public RunEndCapture {};

TEST_F(ErrorReport, HasThreeLinesAndEndsWithStatus255) {
  struct Case {
    const char* what;
    std::function<void()> raise;
    std::string bytes;
  };
  // The first two report lines end in CR LF, while the operation line, where there is one, ends in
  // LF alone. In the last case 2^40 times 2^40 is 2^80 elements, more than a 64-bit count can
  // hold, so the size itself must lead to the same report as a failed allocation.
  const std::vector<Case> cases = {
      {"run-time error on the console input",
       [] { zqx2csv::raiseRuntimeError("Illegal character in numeric input", IoOperation::Read, 5); },
       "? ZQX2CSV Runtime Error:\r\n? Illegal character in numeric input\r\n? READ(UNIT=5,...\n"},
      {"in-memory record",
       [] { zqx2csv::raiseRuntimeError("Format group table overflow", IoOperation::Write, zqx2csv::InternalChannel); },
       "? ZQX2CSV Runtime Error:\r\n? Format group table overflow\r\n? WRITE(UNIT=INTERNAL,...\n"},
      {"system error",
       [] { zqx2csv::raiseSystemError(EACCES, "x.csv", IoOperation::Open, 30); },
       "? System Error:\r\n? Access Denied.\r\n? OPEN(UNIT=30,...\n"},
      {"table storage has no third line", [] { zqx2csv::raiseTableAllocationError(); },
       "? ZQX2CSV Runtime Error:\r\n? Runtime memory allocation fails\r\n"},
      {"table size that overflows", [] { (void)zqx2csv::allocateTable<float>({1LL << 40, 1LL << 40}); },
       "? ZQX2CSV Runtime Error:\r\n? Runtime memory allocation fails\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RunEnd end = capture(c.raise);
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.exitStatus, 255);
    EXPECT_EQ(end.standardError, c.bytes);
  }
}

TEST_F(ErrorReport, CompletesEveryFileBeforeTheRunEnds) {
  useConsole("");
  // Nothing closes the channels here, so the contents checked below must come from the end of the
  // run. The error names channel 1, which this run never opens: completion has to reach channels
  // the failing statement did not use.
  const RunEnd end = capture([&] {
    zqx2csv::openChannel(20, (dir_ / "a.csv").string(), zqx2csv::OpenStatus::Unknown);
    zqx2csv::openChannel(50, (dir_ / "b.csv").string(), zqx2csv::OpenStatus::Unknown);
    zqx2csv::writeRecord(20, "one");
    zqx2csv::writeRecord(50, "two");
    zqx2csv::writeRecord(zqx2csv::ConsoleOutputChannel, "console");
    zqx2csv::raiseRuntimeError("Attempt to read past end of file", IoOperation::Read, 1);
  });
  EXPECT_EQ(end.exitStatus, 255);
  EXPECT_EQ(readFile(dir_ / "a.csv"), "one\r\n");
  EXPECT_EQ(readFile(dir_ / "b.csv"), "two\r\n");
  EXPECT_EQ(consoleOutput(), "console\r\n");
  // Channel state outlives capture, so ending the run must also disconnect the channel, not just
  // write out its file.
  EXPECT_FALSE(zqx2csv::isChannelConnected(20));
}

TEST_F(ErrorReport, StopRunCompletesFilesSilentlyWithStatus0) {
  const RunEnd end = capture([&] {
    zqx2csv::openChannel(20, (dir_ / "a.csv").string(), zqx2csv::OpenStatus::Unknown);
    zqx2csv::writeRecord(20, "one");
    zqx2csv::stopRun();
  });
  EXPECT_TRUE(end.ended);
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(end.standardError, "");
  EXPECT_EQ(readFile(dir_ / "a.csv"), "one\r\n");
}

TEST_F(ErrorReport, SystemErrorTextsNameTheSituation) {
  writeFile(dir_ / "plain", "p");
  const std::string inDir = (dir_ / "absent.csv").string();
  const std::string noDir = (dir_ / "no-dir" / "absent.csv").string();
  const std::string underFile = (dir_ / "plain" / "absent.csv").string();
  const std::string busy = "The process cannot access the file because it is being used by another process.";
  const std::string noSpace = "There is not enough space on the disk.";
  // ENOENT alone does not settle the text; the path does. In dir_ only the file is missing, but
  // under no-dir or under the regular file plain there is no directory to hold it, so the text
  // speaks of the path. A bare file name counts as a missing file.
  const std::vector<std::tuple<int, std::string, std::string>> cases = {
      {ENOENT, inDir, "The system cannot find the file specified."},
      {ENOENT, "absent.csv", "The system cannot find the file specified."},
      {ENOENT, noDir, "The system cannot find the path specified."},
      {ENOENT, underFile, "The system cannot find the path specified."},
      {ENOTDIR, underFile, "The system cannot find the path specified."},
      {EACCES, inDir, "Access Denied."},
      {EPERM, inDir, "Access Denied."},
#ifndef _WIN32  // errors only POSIX systems give
      {ETXTBSY, inDir, busy},
      {EDQUOT, inDir, noSpace},
#endif
      {EBUSY, inDir, busy},
      {ENOSPC, inDir, noSpace},
      {EFBIG, inDir, noSpace},
      {EIO, inDir, std::strerror(EIO)},
      {EMFILE, "", std::strerror(EMFILE)},
  };
  for (const auto& [error, path, text] : cases) {
    SCOPED_TRACE(path + " " + std::to_string(error));
    EXPECT_EQ(zqx2csv::systemErrorText(error, path), text);
  }
}

}  // namespace
}  // namespace zqxtest
