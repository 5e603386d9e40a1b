// SPDX-License-Identifier: MIT
// Test fixture for code that may end the run: the end becomes an exception
// carrying the exit status, standard error is captured, and the channel table
// and the operating-system calls start afresh for every test.
#pragma once

#include <gtest/gtest.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <functional>
#include <optional>
#include <string>

#include "records/channels.h"
#include "records/io-error.h"
#include "run/phase-hooks.h"
#include "run/run-end.h"
#include "platform/files.h"
#include "platform/system-calls.h"
#include "platform/utf8-names.h"
#include "support/error-report.h"
#include "support/run-program.h"

namespace zqxtest {

// Thrown in place of ending the process.
using RunEnded = zqx2csv::RunEnded;

struct RunEnd {
  bool ended = false;
  int exitStatus = -1;
  std::string standardError;
};

class RunEndCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    zqx::platform::setSystemCalls(zqx::platform::defaultSystemCalls());
    zqx2csv::resetChannelsForTesting(0, 1);
    runEnd_.emplace(&zqx2csv::channelFiles(), nullptr, &zqx2csv::endByThrowing());
  }

  void TearDown() override {
    zqx::platform::setSystemCalls(zqx::platform::defaultSystemCalls());
    zqx2csv::resetChannelsForTesting(0, 1);
    runEnd_.reset();
    for (int fd : openedFds_) (void)zqx::platform::closeFile(fd);
  }

  // A descriptor of the file, through the system's own calls (a test may have
  // replaced the table in force); created and emptied when `create`, -1 when refused.
  static int openForTest(const std::filesystem::path& file, bool create) {
    namespace platform = zqx::platform;
    const platform::SystemCalls& calls = platform::defaultSystemCalls();
    const unsigned flags = create ? platform::OpenReadWrite | platform::OpenCreate : platform::OpenReadOnly;
    const int fd = calls.open(platform::utf8Name(file).c_str(), flags);
    if (fd >= 0 && create && calls.truncate(fd, 0) != 0) {
      (void)calls.close(fd);
      return -1;
    }
    return fd;
  }

  // Runs `action` with standard error sent to a file; reports whether the run
  // ended, with what status, and the exact bytes written to standard error.
  RunEnd capture(const std::function<void()>& action) {
    const auto errFile = dir_ / "stderr";
    const int errFd = openForTest(errFile, true);
    const int savedErr = dup(2);
    dup2(errFd, 2);
    close(errFd);
    RunEnd result;
    try {
      action();
    } catch (const RunEnded& end) {
      result.ended = true;
      result.exitStatus = end.exitStatus;
    }
    dup2(savedErr, 2);
    close(savedErr);
    result.standardError = readFile(errFile);
    return result;
  }

  // Console input from the given bytes, console output into a file.
  void useConsole(const std::string& input) {
    writeFile(dir_ / "console-in", input);
    const int in = openForTest(dir_ / "console-in", false);
    const int out = openForTest(dir_ / "console-out", true);
    openedFds_.push_back(in);
    openedFds_.push_back(out);
    zqx2csv::resetChannelsForTesting(in, out);
  }
  std::string consoleOutput() const { return readFile(dir_ / "console-out"); }

  TempDir dir_;
  std::vector<int> openedFds_;
  // The run's end in force during the test: the channel table's files are
  // completed, then RunEnded is thrown.
  std::optional<zqx2csv::RunEnd> runEnd_;
  zqx2csv::NoProgress noProgress_;
  // What a phase run by the test is handed: the run's end above, no progress shown.
  zqx2csv::PhaseHooks hooks() { return {*runEnd_, noProgress_}; }
};

}  // namespace zqxtest
