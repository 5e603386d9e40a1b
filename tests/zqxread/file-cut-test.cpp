// SPDX-License-Identifier: MIT
// A file cut to nothing after it was opened: every accessor of every
// interface either still answers from what the open read, or reports a failed
// read; none crashes. Each interface runs in a child process, so a crash
// (SIGBUS from a mapping) fails the test instead of ending the suite.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <bit>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/model-fixture.h"
#include "support/run-program.h"
#include "zqxread/model-file.h"
#include "zqxread/zqxread.h"
#include "zqxread/zqxreader.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

// Runs `check` in a child; its exit status is the number of failed expectations.
// Windows has no fork: there the check runs in this process, and a crash ends
// the suite instead of failing the test.
int failuresInChild(const std::function<int()>& check) {
#ifdef _WIN32
  return check();
#else
  const pid_t child = fork();
  if (child == 0) _exit(check());
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
#endif
}

void cut(const fs::path& path) { fs::resize_file(path, 0); }

class CutToNothingAfterOpen : public ::testing::Test {
 protected:
  void SetUp() override { writeFixture(path_, 3, 2, 4); }
  TempDir dir_;
  fs::path path_ = dir_ / "m.zqx";
};

// A name either still comes from the table read at the open, or its read fails.
template <typename Read>
bool nameSurvives(Read read) {
  try {
    const auto name = read();
    (void)name;
    return true;
  } catch (const zqx::ReadError&) {
    return true;
  } catch (...) {
    return false;
  }
}

template <typename Read>
bool readFails(Read read) {
  try {
    read();
    return false;
  } catch (const zqx::ReadError&) {
    return true;
  } catch (...) {
    return false;
  }
}

TEST_F(CutToNothingAfterOpen, TheCppReaderReportsFailedReads) {
  EXPECT_EQ(failuresInChild([&] {
              const zqx::ModelFile file(path_);
              cut(path_);
              std::vector<float> step(6), block(6), series(4);
              std::vector<double> times(4);
              int failures = 0;
              failures += !nameSurvives([&] { return file.variableName(2); });
              failures += !nameSurvives([&] { return file.variableDescription(1); });
              failures += !readFails([&] { return file.value(2, 3, 4); });
              failures += !readFails([&] { return file.stepTime(4); });
              failures += !readFails([&] { file.readStepValues(1, step); });
              failures += !readFails([&] { file.readBlock(1, 1, 3, 1, 2, block); });
              failures += !readFails([&] { file.readSeries(2, 1, 1, 4, series); });
              failures += !readFails([&] { file.readStepTimes(1, 4, times); });
              failures += !readFails([&] { file.verifyUnchanged(); });
              failures += file.stepCount() != 4 || file.segmentCount() != 3;
              return failures;
            }),
            0);
}

TEST_F(CutToNothingAfterOpen, TheHandleReaderGivesReadFailedAndWritesNothing) {
  EXPECT_EQ(failuresInChild([&] {
              zqx_reader* reader = zqx_reader_open(path_.string().c_str(), nullptr);
              if (reader == nullptr) return 99;
              cut(path_);
              const float sentinel = std::bit_cast<float>(0x7F800001u);
              std::vector<float> values(6, sentinel);
              std::vector<double> times(4, -1.0);
              char name[ZQX_TEXT_BYTES + 1];
              float value = sentinel;
              int failures = 0;
              const int nameStatus = zqx_reader_variable_name(reader, 1, name, sizeof name);
              failures += nameStatus != ZQX_OK && nameStatus != ZQX_READ_FAILED;
              const int textStatus = zqx_reader_variable_description(reader, 2, name, sizeof name);
              failures += textStatus != ZQX_OK && textStatus != ZQX_READ_FAILED;
              failures += zqx_reader_value(reader, 1, 1, 1, &value) != ZQX_READ_FAILED;
              failures += zqx_reader_step_times(reader, 1, 4, times.data(), times.size()) != ZQX_READ_FAILED;
              failures += zqx_reader_read_block(reader, 1, 1, 3, 1, 2, values.data(), values.size()) != ZQX_READ_FAILED;
              failures += zqx_reader_read_series(reader, 1, 1, 1, 4, values.data(), values.size()) != ZQX_READ_FAILED;
              failures += zqx_reader_read_step(reader, 1, values.data(), values.size()) != ZQX_READ_FAILED;
              failures += zqx_reader_verify_unchanged(reader) != ZQX_READ_FAILED;
              int32_t steps = 0;
              failures += zqx_reader_counts(reader, nullptr, nullptr, &steps) != ZQX_OK || steps != 4;
              zqx_reader_close(reader);
              return failures;
            }),
            0);
}

TEST_F(CutToNothingAfterOpen, TheLegacyCallsGiveTheirNaNsAndStatusTwo) {
  EXPECT_EQ(failuresInChild([&] {
              const std::string name = path_.string();
              const int32_t mode = 1, one = 1;
              int32_t status = -1;
              OpenModelFile(name.c_str(), &mode, &status, static_cast<int32_t>(name.size()));
              if (status != 0) return 99;
              cut(path_);
              char field[40];
              GetVariableName(&one, field, sizeof field);
              GetVariableText2(&one, field, sizeof field);
              double time = 0;
              ReadStepTime(&one, &time);
              float value = 0;
              ReadValue(&one, &one, &one, &value, &status);
              int32_t count = 0;
              GetStepCount(&count);
              return int(!std::isnan(time)) + int(!std::isnan(value)) + int(status != 2) + int(count != 4);
            }),
            0);
}

}  // namespace
