// SPDX-License-Identifier: MIT
// Runs among other processes, through the real executable: a control file
// named on the command line, two runs that meet on an output, signals, a
// dialogue that does not finish, FIFOs as outputs, and inputs far larger
// than what the run selects.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/config-text.h"
#include "support/control-file.h"
#include "support/error-report.h"
#include "support/held-file.h"
#include "support/process.h"
#include "support/run-program.h"
#include "support/model-fixture.h"
#include "support/program-under-test.h"

namespace zqxtest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* SharingViolation =
    "The process cannot access the file because it is being used by another process.";

#ifndef _WIN32
// The bytes of a file that the started process may not have created yet.
std::string readIfPresent(const fs::path& file) { return fs::exists(file) ? readFile(file) : std::string(); }

// zqx2csv started in the background: standard input a pipe the test writes,
// standard output and error files beside the run's directory.
class BackgroundRun {
 public:
  BackgroundRun(const fs::path& directory, const std::vector<std::string>& arguments,
                std::uint64_t addressSpaceLimit = 0)
      : outPath_(logs_ / "stdout"), errPath_(logs_ / "stderr") {
    int in[2];
    if (pipe(in) != 0) throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      dup2(in[0], 0);
      close(in[0]);
      close(in[1]);
      const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      dup2(err, 2);
      close_range(3, ~0u, 0);
      if (addressSpaceLimit != 0) {
        const rlimit limit{addressSpaceLimit, addressSpaceLimit};
        setrlimit(RLIMIT_AS, &limit);
      }
      if (chdir(directory.c_str()) != 0) _exit(127);
      execProgram(ZQX2CSV_EXE, arguments);
    }
    close(in[0]);
    input_ = in[1];
  }
  ~BackgroundRun() {
    if (input_ >= 0) close(input_);
    if (status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  void type(const std::string& text) { ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  void endInput() {
    close(input_);
    input_ = -1;
  }
  void signal(int number) { kill(pid_, number); }
  std::string out() const { return readIfPresent(outPath_); }
  std::string err() const { return readIfPresent(errPath_); }

  // Waits until standard output holds `text`; false after the time is up.
  bool waitForOutput(const std::string& text, std::chrono::seconds limit = 60s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (out().find(text) != std::string::npos) return true;
      if (exited()) return out().find(text) != std::string::npos;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }

  // Waits until the run's main thread sleeps, on two looks 10 ms apart: once
  // its prompt is out, it then waits for the answer. The prompt shows before
  // the run reaches its read, far before under an emulator. True at once where
  // /proc does not tell; false when the run ends or the time is up.
  bool waitUntilAsleep(std::chrono::seconds limit = 60s) {
    const fs::path stat = fs::path("/proc") / std::to_string(pid_) / "stat";
    const auto until = std::chrono::steady_clock::now() + limit;
    for (int asleep = 0; asleep < 2;) {
      if (exited() || std::chrono::steady_clock::now() >= until) return false;
      const std::string text = readIfPresent(stat);
      if (text.empty()) return true;
      // The state follows the command name in parentheses, which may hold any character.
      const std::size_t close = text.rfind(')');
      asleep = close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S' ? asleep + 1 : 0;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  // The exit status (128 + the signal when killed by one), or -1 when the run
  // has not ended within the time allowed.
  int wait(std::chrono::seconds limit = 120s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!exited()) {
      if (std::chrono::steady_clock::now() >= until) return -1;
      std::this_thread::sleep_for(5ms);
    }
    return status_;
  }

 private:
  bool exited() {
    if (status_ >= 0) return true;
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
  }

  TempDir logs_;
  fs::path outPath_;
  fs::path errPath_;
  pid_t pid_ = -1;
  int input_ = -1;
  int status_ = -1;
};
#endif

ControlSpec twoVariables(const std::string& first, const std::string& second) {
  ControlSpec settings;
  settings.variables = {1, 2};
  settings.segments = {1, 2};
  settings.csvNames = std::vector<std::string>{first, second};
  return settings;
}

#ifndef _WIN32
// The read end of a FIFO, opened before the run so that the run finds a reader.
class FifoReader {
 public:
  explicit FifoReader(const fs::path& path) {
    if (mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo");
    fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  }
  ~FifoReader() { close(); }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Waits until the pipe holds `bytes` unread bytes (the writer is then
  // blocked on a full pipe).
  bool waitUntilHolding(int bytes, std::chrono::seconds limit = 60s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int held = 0;
      if (ioctl(fd_, FIONREAD, &held) == 0 && held >= bytes) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  int capacity() const { return fcntl(fd_, F_GETPIPE_SZ); }
  // Reads until the writer closes.
  std::string drain() {
    std::string all;
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        all.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0) {
        return all;
      } else if (errno == EAGAIN) {
        std::this_thread::sleep_for(1ms);
      } else {
        return all;
      }
    }
  }

 private:
  int fd_ = -1;
};
#endif

// Enough steps that one variable file fills a pipe several times over.
constexpr std::int32_t ManySteps = 20000;

#ifndef _WIN32
// The files of an undisturbed run of `settings`, all regular.
std::vector<std::string> soloOutputs(const ControlSpec& settings, const std::vector<std::string>& names,
                                     std::int32_t steps = ManySteps) {
  TempDir dir;
  writeFixture(dir / "model.zqx", 3, 3, steps);
  writeFile(dir / "ZQX2CSV.CTL", dialogueControlFile(settings));
  const ProgramResult result = runProgram(ZQX2CSV_EXE, {}, dir.path());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  std::vector<std::string> files;
  for (const auto& name : names) files.push_back(readFile(dir / name));
  return files;
}
#endif

TEST(NamedControlFile, RunsWithoutAPromptAsAFoundOneDoes) {
  const ControlSpec settings = twoVariables("a.csv", "b.csv");
  TempDir found;
  writeFixture(found / "model.zqx", 3, 3, 5);
  writeFile(found / "ZQX2CSV.CTL", dialogueControlFile(settings));
  const ProgramResult expected = runProgram(ZQX2CSV_EXE, {}, found.path());
  ASSERT_EQ(expected.exitStatus, 0) << expected.err;

  TempDir named;
  writeFixture(named / "model.zqx", 3, 3, 5);
  fs::create_directory(named / "sub");
  writeFile(named / "sub" / "run.ctl", dialogueControlFile(settings));
  // No answer is given: a prompt would meet the end of input.
  const ProgramResult result = runProgram(ZQX2CSV_EXE, {"sub/run.ctl"}, named.path());
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, expected.out);
  EXPECT_EQ(result.err, "");
  for (const char* name : {"a.csv", "b.csv", "SummaryStats.csv"})
    EXPECT_EQ(readFile(named / name), readFile(found / name)) << name;
  EXPECT_FALSE(fs::exists(named / "ZQX2CSV.CTL"));
}

TEST(NamedControlFile, ThatCannotBeOpenedEndsAsTheNamedPathDoes) {
  const struct {
    const char* argument;
    bool isDirectory;
  } cases[] = {{"missing.ctl", false}, {"sub/missing.ctl", false}, {"folder", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    TempDir dir;
    if (c.isDirectory) fs::create_directory(dir / c.argument);
    // A found ZQX2CSV.CTL is not read instead.
    writeFile(dir / "ZQX2CSV.CTL", dialogueControlFile(twoVariables("a.csv", "b.csv")));
    const ProgramResult result = runProgram(ZQX2CSV_EXE, {c.argument}, dir.path());
    std::string shown = c.argument;
    shown.resize(180, ' ');
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.out, bannerOutput() + consoleLine("Error Opening Control File: " + shown));
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(fs::exists(dir / "a.csv"));
  }
}

// Two runs in one folder: the second meets an output the first holds, stops
// before writing it, and the first run's files come out as if it ran alone.
TEST(ConcurrentRuns, ASecondRunMeetingAHeldOutputStopsAndTouchesNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "holds the first run on a FIFO output (mkfifo)";
#else
  const ControlSpec first = twoVariables("shared.csv", "pipe.csv");
  const std::vector<std::string> alone = soloOutputs(first, {"shared.csv", "pipe.csv", "SummaryStats.csv"});

  TempDir dir;
  writeFixture(dir / "model.zqx", 3, 3, ManySteps);
  writeFile(dir / "first.ctl", dialogueControlFile(first));
  writeFile(dir / "second.ctl", dialogueControlFile(twoVariables("own.csv", "shared.csv")));
  FifoReader pipe(dir / "pipe.csv");
  BackgroundRun running(dir.path(), {"first.ctl"});
  ASSERT_TRUE(pipe.waitUntilHolding(pipe.capacity())) << running.err();
  // The first run may still hand a block to shared.csv before its next write
  // to the full pipe holds it: take the file once it has stopped growing.
  std::string sharedSoFar = readFile(dir / "shared.csv");
  for (int still = 0; still < 5;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::string now = readFile(dir / "shared.csv");
    still = now == sharedSoFar ? still + 1 : 0;
    sharedSoFar = std::move(now);
  }

  const ProgramResult second = runProgram(ZQX2CSV_EXE, {"second.ctl"}, dir.path());
  EXPECT_EQ(second.exitStatus, 255);
  EXPECT_EQ(second.err, systemErrorReport(SharingViolation, "OPEN", 21));
  EXPECT_EQ(readFile(dir / "shared.csv"), sharedSoFar);
  EXPECT_TRUE(fs::exists(dir / "own.csv"));  // opened before the held file, its own

  const std::string piped = pipe.drain();
  EXPECT_EQ(running.wait(), 0) << running.err();
  EXPECT_EQ(readFile(dir / "shared.csv"), alone[0]);
  EXPECT_EQ(piped, alone[1]);
  EXPECT_EQ(readFile(dir / "SummaryStats.csv"), alone[2]);
#endif
}

TEST(ConcurrentRuns, AnOutputLockedByAnotherProcessIsLeftAsItIs) {
  const struct {
    const char* held;
    int unit;
  } cases[] = {{"a.csv", 20}, {"b.csv", 21}, {"SummaryStats.csv", 30}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    TempDir dir;
    writeFixture(dir / "model.zqx", 3, 3, 4);
    writeFile(dir / "ZQX2CSV.CTL", dialogueControlFile(twoVariables("a.csv", "b.csv")));
    writeFile(dir / c.held, "another process's records\r\n");
    ProgramResult result;
    {
      HeldFile holder(dir / c.held);
      ASSERT_TRUE(holder.tryLockExclusively());
      result = runProgram(ZQX2CSV_EXE, {}, dir.path());
    }
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.err, systemErrorReport(SharingViolation, "OPEN", c.unit));
    EXPECT_EQ(readFile(dir / c.held), "another process's records\r\n");
  }
}

#ifndef _WIN32
struct SignalCase {
  int signal;
  int exitStatus;
};
const SignalCase Signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
#endif

// A signal while the dialogue waits for an answer: the report, the signal's
// status, and no half-written control file left to block the next run.
TEST(Interruptions, DuringTheDialogueReportAndLeaveNoControlFile) {
#ifdef _WIN32
  GTEST_SKIP() << "sends SIGINT, SIGTERM and SIGHUP to the run (kill); Windows has console control events instead";
#else
  for (const SignalCase& c : Signals) {
    SCOPED_TRACE(c.signal);
    TempDir dir;
    BackgroundRun run(dir.path(), {});
    run.type("N\n");
    ASSERT_TRUE(run.waitForOutput("Enter Name of ZQXFile to Process"));
    run.type("model.zqx\n");
    ASSERT_TRUE(run.waitForOutput("The Number of Variables to Extract from ZQX"));
    ASSERT_TRUE(run.waitUntilAsleep());
    run.signal(c.signal);
    EXPECT_EQ(run.wait(), c.exitStatus);
    EXPECT_EQ(run.err(), runtimeErrorReport("Run interrupted", "READ", 5));
    EXPECT_FALSE(fs::exists(dir / "ZQX2CSV.CTL"));
  }
#endif
}

// A signal while the run writes to a full pipe: every record formatted before
// it is whole in the other files, and the report names the write under way.
TEST(Interruptions, DuringExtractionCompleteTheRecordsAlreadyFormatted) {
#ifdef _WIN32
  GTEST_SKIP() << "sends SIGINT, SIGTERM and SIGHUP to a run held on a FIFO output (kill, mkfifo)";
#else
  const ControlSpec settings = twoVariables("a.csv", "pipe.csv");
  const std::vector<std::string> alone = soloOutputs(settings, {"a.csv"});
  for (const SignalCase& c : Signals) {
    SCOPED_TRACE(c.signal);
    TempDir dir;
    writeFixture(dir / "model.zqx", 3, 3, ManySteps);
    writeFile(dir / "ZQX2CSV.CTL", dialogueControlFile(settings));
    FifoReader pipe(dir / "pipe.csv");
    BackgroundRun run(dir.path(), {});
    ASSERT_TRUE(pipe.waitUntilHolding(pipe.capacity())) << run.err();
    // One signal is enough, also when it comes between the run's check and
    // its next write to the full pipe.
    run.signal(c.signal);
    EXPECT_EQ(run.wait(60s), c.exitStatus);
    // The pipe can be full a moment before the run waits on it: the signal
    // may then find it writing the other file.
    const std::string report = run.err();
    EXPECT_TRUE(report == runtimeErrorReport("Run interrupted", "WRITE", 21) ||
                report == runtimeErrorReport("Run interrupted", "WRITE", 20))
        << report;
    const std::string written = readFile(dir / "a.csv");
    EXPECT_GT(written.size(), 0u);
    EXPECT_TRUE(isWholeRecordsPrefix(written, alone[0]));
    EXPECT_FALSE(fs::exists(dir / "SummaryStats.csv"));
  }
#endif
}

// A dialogue that meets the end of its input leaves no control file: the next
// run asks again, and a finished dialogue writes the usual bytes.
TEST(UnfinishedDialogue, LeavesNoControlFileAndTheNextRunAsksAgain) {
  TempDir dir;
  writeFixture(dir / "model.zqx", 3, 3, 4);
  const ProgramResult cut = runProgram(ZQX2CSV_EXE, {}, dir.path(), "N\nmodel.zqx\n2\n1\n");
  EXPECT_EQ(cut.exitStatus, 255);
  EXPECT_EQ(cut.err, runtimeErrorReport("Attempt to read past end of file", "READ", 5));
  EXPECT_FALSE(fs::exists(dir / "ZQX2CSV.CTL"));

  const ProgramResult again =
      runProgram(ZQX2CSV_EXE, {}, dir.path(), "N\nmodel.zqx\n2\n1\n2\n1\n2\n1\n2\n0\na.csv\nb.csv\nN\n");
  EXPECT_EQ(again.exitStatus, 0) << again.err;
  EXPECT_NE(again.out.find("Would You Like to Read Previously Created Control File"), std::string::npos);
  EXPECT_EQ(readFile(dir / "ZQX2CSV.CTL"), dialogueControlFile(twoVariables("a.csv", "b.csv")));
}

// A FIFO named as an output: written only while someone reads it. With no
// reader, or one that leaves, the run ends with the report, never waiting for ever.
TEST(FifoOutputs, WithoutAReaderOrWithOneThatLeavesEndWithTheReport) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a FIFO (mkfifo): Windows has none in its file system";
#else
  {
    SCOPED_TRACE("no reader");
    TempDir dir;
    writeFixture(dir / "model.zqx", 3, 3, 4);
    writeFile(dir / "ZQX2CSV.CTL", dialogueControlFile(twoVariables("pipe.csv", "b.csv")));
    ASSERT_EQ(mkfifo((dir / "pipe.csv").c_str(), 0644), 0);
    const ProgramResult result = runProgram(ZQX2CSV_EXE, {}, dir.path(), "", 60);
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.err, systemErrorReport("No process is reading the pipe.", "OPEN", 20));
    EXPECT_FALSE(fs::exists(dir / "b.csv"));
  }
  {
    SCOPED_TRACE("a reader that leaves");
    TempDir dir;
    writeFixture(dir / "model.zqx", 3, 3, ManySteps);
    writeFile(dir / "ZQX2CSV.CTL", dialogueControlFile(twoVariables("pipe.csv", "b.csv")));
    FifoReader pipe(dir / "pipe.csv");
    BackgroundRun run(dir.path(), {});
    ASSERT_TRUE(pipe.waitUntilHolding(pipe.capacity())) << run.err();
    pipe.close();
    EXPECT_EQ(run.wait(60s), 255);
    EXPECT_EQ(run.err(), systemErrorReport("Broken pipe", "WRITE", 20));
  }
  {
    SCOPED_TRACE("a reader that stays");
    TempDir dir;
    writeFixture(dir / "model.zqx", 3, 3, 30);
    writeFile(dir / "ZQX2CSV.CTL", dialogueControlFile(twoVariables("pipe.csv", "b.csv")));
    FifoReader pipe(dir / "pipe.csv");
    BackgroundRun run(dir.path(), {});
    ASSERT_TRUE(pipe.waitUntilHolding(1)) << run.err();
    const std::string piped = pipe.drain();
    EXPECT_EQ(run.wait(), 0) << run.err();
    EXPECT_EQ(piped, soloOutputs(twoVariables("pipe.csv", "b.csv"), {"pipe.csv"}, 30)[0]);
  }
#endif
}

#ifndef _WIN32
// A model file declaring `variables` variables over one segment and two
// steps, written sparse: only the header, variable 1's name and the values of
// variable 1 are on disk.
void writeSparseModel(const fs::path& path, std::int32_t variables) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  unsigned char header[128] = {0x89, 'Z', 'Q', 'X', 0x0D, 0x0A, 0x1A, 0x0A};
  const auto put32 = [&](std::size_t at, std::int32_t value) { std::memcpy(header + at, &value, 4); };
  put32(8, 1);
  put32(12, 128);
  put32(16, 1);
  put32(20, variables);
  put32(24, 2);
  put32(28, 2000);
  put32(32, 1);
  put32(36, 1);
  const double start = 0.0, end = 1.0;
  std::memcpy(header + 56, &start, 8);
  std::memcpy(header + 64, &end, 8);
  ASSERT_EQ(pwrite(fd, header, sizeof header, 0), 128);
  std::string entry = "VAR1";
  entry.resize(60, ' ');
  ASSERT_EQ(pwrite(fd, entry.data(), 60, 128), 60);
  const std::uint64_t dataOffset = 128 + 60 * static_cast<std::uint64_t>(variables);
  const std::uint64_t recordBytes = 8 + 4 * static_cast<std::uint64_t>(variables);
  for (int t = 0; t < 2; ++t) {
    unsigned char record[12];
    const double time = 0.5 * t;
    const float value = 1.5f + static_cast<float>(t);
    std::memcpy(record, &time, 8);
    std::memcpy(record + 8, &value, 4);
    ASSERT_EQ(pwrite(fd, record, sizeof record, static_cast<off_t>(dataOffset + static_cast<std::uint64_t>(t) * recordBytes)), 12);
  }
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(dataOffset + 2 * recordBytes)), 0);
  close(fd);
}
#endif

// The run's memory follows what it selects: neither the names of variables it
// does not use nor a comment line is held. Both runs get less address space
// than what they would hold otherwise.
TEST(InputSizes, WhatTheRunDoesNotSelectTakesNoMemory) {
#ifdef _WIN32
  GTEST_SKIP() << "limits the run's address space (setrlimit RLIMIT_AS)";
#else
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer reserves more address space than the limit allows";
#endif
  if (programsRunUnderEmulator()) GTEST_SKIP() << "qemu-user reserves more address space than the limit allows";
  constexpr std::uint64_t Limit = std::uint64_t{160} << 20;
  ControlSpec settings;
  settings.variables = {1};
  settings.segments = {1};
  settings.csvNames = std::vector<std::string>{"a.csv"};
  const std::string control = dialogueControlFile(settings);
  {
    SCOPED_TRACE("30 million declared variables, one selected");
    TempDir dir;
    writeSparseModel(dir / "model.zqx", 30'000'000);
    writeFile(dir / "ZQX2CSV.CTL", control);
    BackgroundRun run(dir.path(), {}, Limit);
    run.endInput();
    EXPECT_EQ(run.wait(), 0) << run.err();
    EXPECT_EQ(readFile(dir / "a.csv").substr(0, 31), "VAR1" + std::string(26, ' ') + ",");
  }
  {
    SCOPED_TRACE("a 200 MB comment line");
    TempDir dir;
    writeFixture(dir / "model.zqx", 3, 3, 4);
    fs::create_directory(dir / "plain");
    writeFixture(dir / "plain" / "model.zqx", 3, 3, 4);
    writeFile(dir / "plain" / "ZQX2CSV.CTL", control);
    const ProgramResult plain = runProgram(ZQX2CSV_EXE, {}, dir / "plain");
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;

    const std::size_t firstLineEnd = control.find('\n');
    std::string longComment(std::size_t{200} << 20, '=');
    writeFile(dir / "ZQX2CSV.CTL", longComment + control.substr(firstLineEnd));
    longComment = std::string();
    BackgroundRun run(dir.path(), {}, Limit);
    run.endInput();
    EXPECT_EQ(run.wait(), 0) << run.err();
    EXPECT_EQ(run.out(), plain.out);
    EXPECT_EQ(readFile(dir / "a.csv"), readFile(dir / "plain" / "a.csv"));
  }
#endif
}

}  // namespace
}  // namespace zqxtest
