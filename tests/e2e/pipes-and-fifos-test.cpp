// SPDX-License-Identifier: MIT
// Standard output into a pipe whose reader goes away, and a control file that
// is a FIFO whose writer stops early: both end with the report, never with a
// silent death or a run that waits for ever.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "support/control-file.h"
#include "support/error-report.h"
#include "support/process.h"
#include "support/run-program.h"
#include "support/model-fixture.h"
#include "support/program-under-test.h"

namespace zqxtest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#ifndef _WIN32
// A started zqx2csv with the given standard output, standard error to a file
// and no standard input, holding no other file of the test. SIGPIPE is as a
// shell leaves it: the default action.
pid_t startProgram(const fs::path& directory, int standardOutput) {
  return startInBackground(ZQX2CSV_EXE, directory, standardOutput, /*defaultBrokenPipe=*/true);
}

// The exit status (128 + signal when killed), or -1 when the program is still
// running at the deadline (it is then killed).
int waitForExit(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

ControlSpec settingsWithPercentiles() {
  ControlSpec settings;
  settings.variables = {1, 2};
  settings.volumeVariable = 3;
  settings.segments = {1, 2, 3};
  settings.zones = {{1, 3}};
  settings.percentiles = true;
  return settings;
}

void prepareRun(const fs::path& directory) {
  writeFixture(directory / "model.zqx", 3, 3, 2000);
  writeFile(directory / "ZQX2CSV.CTL", dialogueControlFile(settingsWithPercentiles()));
}

const std::vector<std::string> CsvFiles = {"Var1.csv", "Var2.csv", "Zone-Var1.csv", "Zone-Var2.csv"};
#endif

TEST(Pipes, OutputIntoAPipeWhoseReaderLeftEndsWithTheReportAndWholeFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "starts the run with fork on a pipe whose reader leaves, with SIGPIPE at its default action";
#else
  // The run as it goes without a pipe: its console bytes, and its files.
  TempDir reference;
  prepareRun(reference.path());
  const ProgramResult whole = runProgram(ZQX2CSV_EXE, {}, reference.path());
  ASSERT_EQ(whole.exitStatus, 0) << whole.err;
  const std::size_t sorting = whole.out.find("Sorting Data");
  ASSERT_NE(sorting, std::string::npos);
  // Everything before the announcement that follows the CSV files.
  const std::size_t beforeSorting = whole.out.rfind("\r\n", sorting) + 2;

  // A one-page pipe, filled so that exactly those bytes still fit: the
  // announcement is the first write that finds the pipe full. Its reader
  // leaves once they are in, so that write fails whenever it comes.
  TempDir dir;
  prepareRun(dir.path());
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const int capacity = fcntl(ends[1], F_SETPIPE_SZ, 4096);
  ASSERT_GE(capacity, static_cast<int>(beforeSorting));
  const std::string filler(static_cast<std::size_t>(capacity) - beforeSorting, 'f');
  ASSERT_EQ(write(ends[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
  const pid_t pid = startProgram(dir.path(), ends[1]);
  close(ends[1]);
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  int pending = 0;
  while (ioctl(ends[0], FIONREAD, &pending) == 0 && pending < capacity && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(pending, capacity);
  close(ends[0]);

  EXPECT_EQ(waitForExit(pid, deadline), 255);
  EXPECT_EQ(readFile(dir / "stderr"), systemErrorReport("Broken pipe", "WRITE", 6));
  for (const std::string& csv : CsvFiles) {
    SCOPED_TRACE(csv);
    EXPECT_EQ(readFile(dir / csv), readFile(reference / csv));
  }
  EXPECT_FALSE(fs::exists(dir / "SummaryStats.csv"));
#endif
}

TEST(Pipes, AControlFileFifoWhoseWriterClosesEarlyGivesEndOfInput) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a FIFO (mkfifo): Windows has none in its file system";
#else
  TempDir dir;
  writeFixture(dir / "model.zqx", 3, 3, 10);
  ASSERT_EQ(mkfifo((dir / "ZQX2CSV.CTL").c_str(), 0644), 0);
  const int out = open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t pid = startProgram(dir.path(), out);
  close(out);

  // The writer: the first lines of a control file, then gone.
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  int writer = -1;
  while ((writer = open((dir / "ZQX2CSV.CTL").c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO &&
         Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(writer, 0);
  const std::string text = dialogueControlFile(settingsWithPercentiles());
  const std::string firstLines = text.substr(0, text.find("====== Number of Variables"));
  ASSERT_EQ(write(writer, firstLines.data(), firstLines.size()), static_cast<ssize_t>(firstLines.size()));
  close(writer);

  EXPECT_EQ(waitForExit(pid, deadline), 255);
  EXPECT_EQ(readFile(dir / "stderr"), runtimeErrorReport("Attempt to read past end of file", "READ", 1));
#endif
}

}  // namespace
}  // namespace zqxtest
