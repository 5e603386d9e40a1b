// SPDX-License-Identifier: MIT
// A writer never leaves a broken target and never shares it: new files are
// renamed into place, a second writer is refused, a restarted run appends.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/model-fixture.h"
#include "support/run-program.h"
#include "zqxread/model-file.h"
#include "zqxread/model-writer.h"
#include "zqxread/zqxwrite.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

TEST(WriterRestart, AppendingContinuesAfterTheLastStepAndLeavesTheOldBytes) {
  TempDir dir;
  const fs::path path = dir / "m.zqx";
  writeFixture(path, 3, 2, 4);
  const std::string before = readFile(path);
  {
    zqx::ModelWriter writer(zqx::AppendToExisting{}, path, 3, 2);
    EXPECT_EQ(writer.stepCount(), 4);
    EXPECT_THROW(writer.appendStep(fixtureTime(3), fixtureStepValues(3, 2, 5)), zqx::WriteError);  // earlier than step 4
    EXPECT_THROW(writer.setVariable(1, "X", "Y"), zqx::WriteError);
    writer.appendStep(fixtureTime(5), fixtureStepValues(3, 2, 5));
    writer.appendStep(fixtureTime(6), fixtureStepValues(3, 2, 6));
    writer.close();
  }
  const std::string after = readFile(path);
  const zqx::ModelFile file(path);
  ASSERT_EQ(file.stepCount(), 6);
  // Only the header's step count and end time changed before the old data end.
  const std::size_t oldEnd = before.size();
  EXPECT_EQ(after.substr(zqx::HeaderBytes, oldEnd - zqx::HeaderBytes), before.substr(zqx::HeaderBytes));
  EXPECT_EQ(after.substr(0, zqx::header_offset::stepCount), before.substr(0, zqx::header_offset::stepCount));
  EXPECT_EQ(file.endTime(), fixtureTime(6));
  EXPECT_EQ(file.startTime(), fixtureTime(1));
  for (int32_t t = 1; t <= 6; ++t) EXPECT_EQ(file.value(2, 3, t), fixtureValue(2, 3, t));
}

TEST(WriterRestart, AppendingIsRefusedForOtherCountsOrAnInvalidFile) {
  TempDir dir;
  writeFixture(dir / "m.zqx", 3, 2, 1);
  writeFile(dir / "bad.zqx", "not a model file at all");
  const std::string before = readFile(dir / "m.zqx");
  struct Case {
    const char* what;
    fs::path path;
    int32_t segments, variables;
    const char* message;
  };
  for (const Case& c : {Case{"other segments", dir / "m.zqx", 4, 2, "holds 2 variables x 3 segments"},
                        Case{"other variables", dir / "m.zqx", 3, 1, "holds 2 variables x 3 segments"},
                        Case{"not a model file", dir / "bad.zqx", 1, 1, "cannot append"},
                        Case{"missing", dir / "none.zqx", 1, 1, "cannot open to append"}}) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(zqx_writer_open_append(c.path.string().c_str(), c.segments, c.variables, 0), nullptr);
    EXPECT_NE(std::string(zqx_writer_last_error()).find(c.message), std::string::npos) << zqx_writer_last_error();
  }
  EXPECT_EQ(readFile(dir / "m.zqx"), before);
}

TEST(WriterRestart, DoubleValuesAreStoredAsTheNearestFloat) {
  TempDir dir;
  const double halfwayUp = 1.0 + std::ldexp(1.0, -24);  // a tie: goes to the even float 1.0
  const double aboveHalfway = 1.0 + std::ldexp(1.0, -24) + std::ldexp(1.0, -40);
  const double beyondFloat = 0x1.ffffffp127;  // the largest float plus half its spacing
  const double justBelow = 0x1.fffffefffffffp127;
  const std::vector<double> values{0.1, halfwayUp, aboveHalfway, beyondFloat, -beyondFloat, justBelow, -0.0,
                                   std::numeric_limits<double>::quiet_NaN()};
  const std::vector<uint32_t> bits{0x3DCCCCCDu, 0x3F800000u, 0x3F800001u, 0x7F800000u,
                                   0xFF800000u, 0x7F7FFFFFu, 0x80000000u};
  zqx_writer* writer = zqx_writer_create((dir / "m.zqx").string().c_str(), static_cast<int32_t>(values.size()), 1);
  ASSERT_NE(writer, nullptr);
  ASSERT_EQ(zqx_writer_append_step_f64(writer, 1.0, values.data(), values.size()), 0) << zqx_writer_last_error();
  ASSERT_EQ(zqx_writer_close(writer), 0);
  const zqx::ModelFile file(dir / "m.zqx");
  for (size_t i = 0; i < bits.size(); ++i) {
    EXPECT_EQ(std::bit_cast<uint32_t>(file.value(1, static_cast<int32_t>(i + 1), 1)), bits[i]) << i;
  }
  EXPECT_TRUE(std::isnan(file.value(1, static_cast<int32_t>(values.size()), 1)));
}

TEST(WriterRestart, TheBufferedWriterFromCCountsStepsOnlyWhenFlushed) {
  TempDir dir;
  const fs::path path = dir / "m.zqx";
  zqx_writer* writer = zqx_writer_create_buffered(path.string().c_str(), 2, 1, 1 << 16);
  ASSERT_NE(writer, nullptr);
  const float values[2] = {1.5f, 2.5f};
  for (int t = 1; t <= 3; ++t) ASSERT_EQ(zqx_writer_append_step(writer, t, values, 2), 0);
  int32_t steps = -1;
  ASSERT_EQ(zqx_writer_step_count(writer, &steps), 0);
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(zqx::ModelFile(path).stepCount(), 0);  // in place from the first step, the steps still collected
  ASSERT_EQ(zqx_writer_flush(writer), 0);
  EXPECT_EQ(zqx::ModelFile(path).stepCount(), 3);
  ASSERT_EQ(zqx_writer_close(writer), 0);
}

// A second writer, creating or appending, is refused while the first is open;
// the first writer's file is whole afterwards.
TEST(WriterLock, ASecondWriterOfTheSamePathIsRefused) {
  TempDir dir;
  const fs::path path = dir / "m.zqx";
  writeFixture(path, 2, 1, 1);
  const std::string name = path.string();  // the C interface takes the name in UTF-8
  for (const bool firstHasSteps : {false, true}) {
    SCOPED_TRACE(firstHasSteps ? "after the first step" : "before the first step");
    zqx::ModelWriter first(path, 3, 1);
    if (firstHasSteps) first.appendStep(1.0, fixtureStepValues(3, 1, 1));
    EXPECT_EQ(zqx_writer_create(name.c_str(), 3, 1), nullptr);
    EXPECT_NE(std::string(zqx_writer_last_error()).find("another writer"), std::string::npos) << zqx_writer_last_error();
    if (firstHasSteps) {
      EXPECT_EQ(zqx_writer_open_append(name.c_str(), 3, 1, 0), nullptr);
      EXPECT_NE(std::string(zqx_writer_last_error()).find("another writer"), std::string::npos);
    }
    first.close();
    EXPECT_EQ(zqx::ModelFile(path).segmentCount(), 3);
  }
  // Closed writers hold nothing.
  zqx::ModelWriter again(zqx::AppendToExisting{}, path, 3, 1);
  again.close();
}

TEST(WriterLock, TwoProcessesCreatingOnePathAtOnceNeverMixTheirFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "races two forked writers (fork)";
#else
  TempDir dir;
  const fs::path path = dir / "m.zqx";
  for (int round = 0; round < 10; ++round) {
    pid_t children[2];
    for (int i = 0; i < 2; ++i) {
      children[i] = fork();
      ASSERT_GE(children[i], 0);
      if (children[i] == 0) {
        const int32_t segments = i == 0 ? 3 : 5;
        try {
          zqx::ModelWriter writer(path, segments, 1);
          for (int32_t t = 1; t <= 20; ++t) writer.appendStep(t, std::vector<float>(static_cast<size_t>(segments), float(i)));
          writer.close();
          _exit(0);
        } catch (const zqx::WriteError& error) {
          _exit(std::string(error.what()).find("another writer") != std::string::npos ? 3 : 1);
        }
      }
    }
    int succeeded = 0;
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      ASSERT_TRUE(WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 3) << WEXITSTATUS(status);
      if (WEXITSTATUS(status) == 0) ++succeeded;
    }
    ASSERT_GE(succeeded, 1);
    // Whoever wrote last, the file is one writer's whole file.
    const zqx::ModelFile file(path);
    ASSERT_EQ(file.stepCount(), 20);
    const float mark = file.segmentCount() == 3 ? 0.0f : 1.0f;
    for (int32_t t = 1; t <= 20; ++t) {
      for (int32_t s = 1; s <= file.segmentCount(); ++s) ASSERT_EQ(file.value(1, s, t), mark);
    }
  }
#endif
}

// The writer is stopped by the file-size limit at points throughout the
// creation of a new file over an old one: the target is the old file, byte
// for byte, or a valid new one.
TEST(WriterKill, StoppedAnywhereInCreationTheTargetIsOldOrValid) {
#ifdef _WIN32
  GTEST_SKIP() << "stops a forked writer through a file-size limit (fork, setrlimit, SIGXFSZ)";
#else
  TempDir dir;
  const fs::path path = dir / "m.zqx";
  const int32_t segments = 4, variables = 3;
  const uint64_t tableEnd = zqx::HeaderBytes + zqx::VariableEntryBytes * uint64_t{variables};
  for (const uint64_t limitBytes : {uint64_t{0}, uint64_t{64}, uint64_t{128}, uint64_t{128 + 60 + 17}, tableEnd + 10}) {
    SCOPED_TRACE(limitBytes);
    writeFixture(path, 2, 1, 1000);
    const std::string old = readFile(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{limitBytes, RLIM_INFINITY};
      setrlimit(RLIMIT_FSIZE, &limit);  // passing it kills with SIGXFSZ
      zqx_writer* writer = zqx_writer_create(path.c_str(), segments, variables);
      if (writer == nullptr) _exit(4);
      for (int32_t v = 1; v <= variables; ++v) zqx_writer_set_variable(writer, v, "NEW", 3, "", 0);
      const std::vector<float> values = fixtureStepValues(segments, variables, 1);
      zqx_writer_append_step(writer, 1.0, values.data(), values.size());
      _exit(zqx_writer_close(writer) == 0 ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const std::string now = readFile(path);
    if (now != old) {
      const zqx::ModelFile file(path);  // throws if the target was left invalid
      EXPECT_EQ(file.segmentCount(), segments);
      EXPECT_LE(file.stepCount(), 1);
      EXPECT_GE(limitBytes, tableEnd);  // only once the table is whole can the new file carry the name
    }
    // A killed writer's leftover temporary does not block the next writer.
    zqx::ModelWriter next(path, 1, 1);
    next.close();
  }
#endif
}

}  // namespace

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

// A new file named through a link replaces the file the link names; the link stays.
TEST(WriterRestart, ALinkedTargetKeepsItsLink) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links: Wine does not make them, and Windows makes them only with a privilege";
#else
  TempDir dir;
  writeFixture(dir / "real.zqx", 1, 1, 1);
  fs::create_symlink("real.zqx", dir / "link.zqx");
  writeFixture(dir / "link.zqx", 2, 1, 3);
  EXPECT_TRUE(fs::is_symlink(dir / "link.zqx"));
  EXPECT_EQ(zqx::ModelFile(dir / "real.zqx").stepCount(), 3);
#endif
}

}  // namespace

namespace {

// A replacement keeps the permissions of the file it replaces.
TEST(WriterRestart, AReplacedFileKeepsItsPermissions) {
#ifdef _WIN32
  GTEST_SKIP() << "POSIX permission bits: Windows keeps only a read-only attribute";
#else
  zqxtest::TempDir dir;
  const std::filesystem::path path = dir / "m.zqx";
  zqxtest::writeFixture(path, 1, 1, 1);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  zqxtest::writeFixture(path, 2, 1, 2);
  EXPECT_EQ(std::filesystem::status(path).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
#endif
}

}  // namespace
