// SPDX-License-Identifier: MIT
// The writer keeps its file valid: after every step, after every refused call,
// and when the process stops or the disk fills part-way.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "support/model-fixture.h"
#include "support/run-program.h"
#include "zqxread/model-file.h"
#include "zqxread/model-writer.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

// With default options a step reaches the file before appendStep returns, so no flush or close
// stands between the append and the check in the loop.
TEST(ModelWriter, TheFileIsValidAndCompleteAfterEveryStep) {
  TempDir dir;
  zqx::ModelWriter writer(dir / "m.zqx", 3, 2);
  EXPECT_FALSE(fs::exists(dir / "m.zqx"));  // built beside its name until the first step
  // Flushing with no steps yet still puts a readable file under its name, with a step count of 0.
  writer.flush();
  expectFixtureSteps(dir / "m.zqx", 0);
  for (std::int32_t t = 1; t <= 4; ++t) {
    writer.appendStep(fixtureTime(t), fixtureStepValues(3, 2, t));
    expectFixtureSteps(dir / "m.zqx", t);
    // The reader opens the file while the writer still holds it. The start time must stay at step
    // 1 while the end time moves with each append.
    zqx::ModelFile file(dir / "m.zqx");
    EXPECT_EQ(file.startTime(), fixtureTime(1));
    EXPECT_EQ(file.endTime(), fixtureTime(t));
  }
}

// One refused call: it gets a writer that already holds two steps, and the error text must contain
// messagePart.
struct RefusedCall {
  const char* name;
  std::function<void(zqx::ModelWriter&)> call;
  const char* messagePart;
};

TEST(ModelWriter, RefusedCallsExplainAndLeaveTheFileAsItWas) {
  // The writer is made as 3 by 2, so a step takes 6 values, and 5 and 7 are the nearest wrong
  // sizes on either side.
  const RefusedCall calls[] = {
      {"too few values", [](zqx::ModelWriter& w) { w.appendStep(9.0, std::vector<float>(5)); }, "takes 6 values"},
      {"too many values", [](zqx::ModelWriter& w) { w.appendStep(9.0, std::vector<float>(7)); }, "not 7"},
      {"an earlier time", [](zqx::ModelWriter& w) { w.appendStep(0.0, fixtureStepValues(3, 2, 1)); }, "must not decrease"},
      {"a NaN time",
       [](zqx::ModelWriter& w) { w.appendStep(std::numeric_limits<double>::quiet_NaN(), fixtureStepValues(3, 2, 1)); },
       "finite"},
      {"an infinite time",
       [](zqx::ModelWriter& w) { w.appendStep(std::numeric_limits<double>::infinity(), fixtureStepValues(3, 2, 1)); },
       "finite"},
      {"a variable after the first step", [](zqx::ModelWriter& w) { w.setVariable(1, "X", "Y"); },
       "after the first step"},
      {"a reference date after the first step", [](zqx::ModelWriter& w) { w.setReferenceDate({2020, 1, 1, 0, 0, 0}); },
       "after the first step"},
      {"a step after close",
       [](zqx::ModelWriter& w) {
         // The close belongs to the case: it must succeed, so that the error comes from the call
         // after it. It also leaves the writer closed, which skips the last part of the loop body.
         w.close();
         w.appendStep(9.0, fixtureStepValues(3, 2, 1));
       },
       "after the file was closed"},
      {"an end time after close",
       [](zqx::ModelWriter& w) {
         w.close();
         w.setEndTime(1.0);
       },
       "after the file was closed"},
  };
  for (const RefusedCall& c : calls) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    zqx::ModelWriter writer(dir / "m.zqx", 3, 2);
    writer.appendStep(fixtureTime(1), fixtureStepValues(3, 2, 1));
    writer.appendStep(fixtureTime(2), fixtureStepValues(3, 2, 2));
    // ADD_FAILURE records the failure without throwing, so the file is still checked when a call
    // is wrongly accepted.
    try {
      c.call(writer);
      ADD_FAILURE() << "accepted";
    } catch (const zqx::WriteError& error) {
      EXPECT_NE(std::string(error.what()).find(c.messagePart), std::string::npos) << error.what();
    }
    // Read before the writer is closed or destroyed, so this shows the file exactly as the refused
    // call left it.
    expectFixtureSteps(dir / "m.zqx", 2);
    if (writer.isOpen()) {
      writer.appendStep(fixtureTime(3), fixtureStepValues(3, 2, 3));  // the writer goes on after a refused call
      writer.close();
      expectFixtureSteps(dir / "m.zqx", 3);
    }
  }
}

TEST(ModelWriter, RefusedSetUp) {
  TempDir dir;
  EXPECT_THROW(zqx::ModelWriter(dir / "m.zqx", -1, 2), zqx::WriteError);
  EXPECT_THROW(zqx::ModelWriter(dir / "m.zqx", 2, -1), zqx::WriteError);
  EXPECT_THROW(zqx::ModelWriter(dir / "no-such-dir" / "m.zqx", 1, 1), zqx::WriteError);
  EXPECT_THROW(zqx::ModelWriter(dir.path(), 1, 1), zqx::WriteError);
  // With 2 as the last argument, variable numbers run from 1 to 2, so 0 and 3 fall just outside
  // the range.
  zqx::ModelWriter writer(dir / "m.zqx", 1, 2);
  EXPECT_THROW(writer.setVariable(0, "A", ""), zqx::WriteError);
  EXPECT_THROW(writer.setVariable(3, "A", ""), zqx::WriteError);
  // Names are read back padded to 30 characters, so 31 is the shortest length that cannot fit.
  EXPECT_THROW(writer.setVariable(1, std::string(31, 'A'), ""), zqx::WriteError);
  EXPECT_THROW(writer.setVariable(1, "A", std::string(31, 'D')), zqx::WriteError);
  writer.close();
  EXPECT_NO_THROW(writer.close());
  zqx::ModelFile file(dir / "m.zqx");
  // The refused names left no trace: variable 1 is still blank. The file is readable although it
  // was closed without a step.
  EXPECT_EQ(file.variableName(1), std::string(30, ' '));
}

TEST(ModelWriter, RefusesToWriteIntoADeviceAndLeavesItInPlace) {
#ifdef _WIN32
  EXPECT_THROW(zqx::ModelWriter("NUL", 1, 1), zqx::WriteError);
#else
  EXPECT_THROW(zqx::ModelWriter("/dev/null", 1, 1), zqx::WriteError);
  // The refusal must not clean up by deleting the target, as the name belongs to the system and
  // not to the writer.
  EXPECT_TRUE(fs::exists("/dev/null"));
#endif
}

TEST(ModelWriter, EqualTimesAreAccepted) {
  TempDir dir;
  zqx::ModelWriter writer(dir / "m.zqx", 1, 1);
  const float value = 2.0f;
  writer.appendStep(1.0, {&value, 1});
  // Only a smaller time is refused. A repeated time adds a second step and does not replace the
  // first, hence the count of 2.
  writer.appendStep(1.0, {&value, 1});
  writer.close();
  EXPECT_EQ(zqx::ModelFile(dir / "m.zqx").stepCount(), 2);
}

TEST(ModelWriter, CollectedStepsAreWrittenWhenTheBufferFillsOnFlushAndOnClose) {
  TempDir dir;
  const fs::path path = dir / "m.zqx";
  // An 8-byte time and six 4-byte floats make 32 bytes, so the 96-byte buffer below holds exactly
  // three steps.
  constexpr std::size_t recordBytes = 8 + 4 * 6;
  zqx::ModelWriter writer(path, 3, 2, zqx::WriterOptions{3 * recordBytes});
  for (std::int32_t t = 1; t <= 3; ++t) writer.appendStep(fixtureTime(t), fixtureStepValues(3, 2, t));
  // The writer's own count includes collected steps, while a reader of the file sees just those
  // already written.
  EXPECT_EQ(writer.stepCount(), 3);
  expectFixtureSteps(path, 0);  // collected, not yet written
  writer.appendStep(fixtureTime(4), fixtureStepValues(3, 2, 4));  // does not fit: the first three go
  expectFixtureSteps(path, 3);
  // The end time in the file belongs to the last written step, not to the fourth, which is still
  // in the buffer.
  EXPECT_EQ(zqx::ModelFile(path).endTime(), fixtureTime(3));
  writer.flush();
  expectFixtureSteps(path, 4);
  EXPECT_THROW(writer.setVariable(1, "LATE", ""), zqx::WriteError);
  // The time is compared with step 4, the last accepted one. The refused call uses up no step, so
  // the next append becomes the fifth.
  EXPECT_THROW(writer.appendStep(fixtureTime(4) - 1.0, fixtureStepValues(3, 2, 5)), zqx::WriteError);
  writer.appendStep(fixtureTime(5), fixtureStepValues(3, 2, 5));
  writer.flush(true);  // written, counted and synced to the disk
  expectFixtureSteps(path, 5);
  writer.appendStep(fixtureTime(6), fixtureStepValues(3, 2, 6));
  writer.close();
  // Unlike a second close, a flush after close is an error.
  EXPECT_THROW(writer.flush(true), zqx::WriteError);
  expectFixtureSteps(path, 6);
  zqx::ModelFile file(path);
  EXPECT_EQ(file.startTime(), fixtureTime(1));
  EXPECT_EQ(file.endTime(), fixtureTime(6));
}

TEST(ModelWriter, AStepLargerThanTheBufferIsWrittenAtOnce) {
  TempDir dir;
  // The 16-byte buffer is smaller than one 32-byte step, so the step must go straight to the file
  // without a flush.
  zqx::ModelWriter writer(dir / "m.zqx", 3, 2, zqx::WriterOptions{16});
  writer.appendStep(fixtureTime(1), fixtureStepValues(3, 2, 1));
  expectFixtureSteps(dir / "m.zqx", 1);
}

TEST(ModelWriter, AProcessStoppedPartWayLeavesEveryCompletedStep) {
#ifdef _WIN32
  GTEST_SKIP() << "kills a forked writer (fork, SIGKILL)";
#else
  TempDir dir;
  const fs::path path = dir / "m.zqx";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    zqx::ModelWriter writer(path, 3, 2);
    writer.setVariable(1, "VOL", "volume");
    for (std::int32_t t = 1; t <= 3; ++t) writer.appendStep(fixtureTime(t), fixtureStepValues(3, 2, t));
    raise(SIGKILL);  // no close, no destructor, no flush
    // Reached only if the signal did not end the process; the normal exit then fails the
    // WIFSIGNALED check in the parent.
    _exit(0);
  }
  int status = 0;
  // Waiting first makes sure the child has stopped writing before the file is read.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  expectFixtureSteps(path, 3);
  EXPECT_EQ(zqx::ModelFile(path).variableName(1), "VOL" + std::string(27, ' '));
#endif
}

TEST(ModelWriter, AFullDiskStopsTheWriterWithAnErrorAndAValidFile) {
#ifdef _WIN32
  GTEST_SKIP() << "fills the disk through a file-size limit in a forked process (fork, setrlimit)";
#else
  TempDir dir;
  const fs::path path = dir / "m.zqx";
  const std::uint64_t recordBytes = 8 + 4 * 6;
  // The size limit applies to a whole process, so a child takes it and the test runner keeps its
  // own. SIGXFSZ is ignored there because it would otherwise kill the child before the failed
  // write could be reported.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The file may grow to two and a half records: the third step fails part-way.
    signal(SIGXFSZ, SIG_IGN);
    // The limit is 248 + 64 + 16 = 328 bytes. Two steps end at 312, and the third would need 344.
    const rlimit limit{128 + 120 + 2 * recordBytes + recordBytes / 2, RLIM_INFINITY};
    setrlimit(RLIMIT_FSIZE, &limit);
    zqx::ModelWriter writer(path, 3, 2);
    for (std::int32_t t = 1; t <= 3; ++t) {
      try {
        writer.appendStep(fixtureTime(t), fixtureStepValues(3, 2, t));
      } catch (const zqx::WriteError& error) {
        const std::string message = error.what();
        // The exit code carries the result to the parent: 42 for the expected error at step 3, 1
        // for another step or message, 2 if nothing was thrown. _exit also keeps the child from
        // running destructors or further tests.
        _exit(t == 3 && message.find("cannot write step 3") != std::string::npos ? 42 : 1);
      }
    }
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42);
  // The part of step 3 that may have reached the disk must not be counted.
  expectFixtureSteps(path, 2);
#endif
}

}  // namespace

namespace {

TEST(ModelWriter, AFullDiskWhileWritingCollectedStepsIsReportedAtClose) {
#ifdef _WIN32
  GTEST_SKIP() << "fills the disk through a file-size limit in a forked process (fork, setrlimit)";
#else
  TempDir dir;
  const fs::path path = dir / "m.zqx";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    // 288 bytes leave room for one 32-byte step and 8 bytes of the next.
    const rlimit limit{128 + 120 + 40, RLIM_INFINITY};  // not even two records
    setrlimit(RLIMIT_FSIZE, &limit);
    zqx::ModelWriter writer(path, 3, 2, zqx::WriterOptions{1 << 20});
    // Three steps take 96 bytes of a buffer of 1048576, so these appends just collect, and the
    // write error is expected from close.
    for (std::int32_t t = 1; t <= 3; ++t) writer.appendStep(fixtureTime(t), fixtureStepValues(3, 2, t));
    try {
      writer.close();
    } catch (const zqx::WriteError& error) {
      _exit(std::string(error.what()).find("cannot write steps 1 to 3") != std::string::npos ? 42 : 1);
    }
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 42);
  // The collected steps count together or not at all: step 1 would fit under the limit, yet the
  // file must show 0 steps.
  expectFixtureSteps(path, 0);
#endif
}

}  // namespace
