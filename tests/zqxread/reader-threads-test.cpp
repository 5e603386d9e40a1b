// SPDX-License-Identifier: MIT
// Several threads on one file larger than the value cache, through every C
// interface, each thread's values compared with a single-threaded read. Run
// under ThreadSanitizer by `make check-thread`.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/model-fixture.h"
#include "support/run-program.h"
#include "zqxread/model-file.h"
#include "zqxread/zqxread.h"
#include "zqxread/zqxreader.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

// 3 x 2000 values a step over 200 steps: 4.8 MB of values, more than the 4 MiB cache.
constexpr int32_t Segments = 2000;
constexpr int32_t Variables = 3;
constexpr int32_t Steps = 200;
// From segment 1 this gives 286 single reads a step, instead of 2000.
constexpr int32_t SegmentStride = 7;  // every location of the file is revisited after eviction

// The file and its reference values are made once for all the tests of the suite. After that they
// are only read, so the threads can share them without a lock.
class SharedFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    path_ = new fs::path(*dir_ / "big.zqx");
    writeFixture(*path_, Segments, Variables, Steps);
    // The single-threaded reference: whole steps, variable-major.
    expected_ = new std::vector<float>;
    zqx::ModelFile file(*path_);
    std::vector<float> step(static_cast<size_t>(Segments) * Variables);
    for (int32_t t = 1; t <= Steps; ++t) {
      file.readStepValues(t, step);
      // Steps are appended in order, which gives the layout that expected() computes its index
      // from.
      expected_->insert(expected_->end(), step.begin(), step.end());
    }
  }
  static void TearDownTestSuite() {
    delete expected_;
    delete path_;
    delete dir_;
  }
  // Takes numbers from 1, as the readers do. Variable 2, segment 3, step 2 is at ((2 - 1) * 3 + 1)
  // * 2000 + 2 = 8002.
  static float expected(int32_t v, int32_t s, int32_t t) {
    return (*expected_)[(static_cast<size_t>(t - 1) * Variables + static_cast<size_t>(v - 1)) * Segments +
                        static_cast<size_t>(s - 1)];
  }
  static TempDir* dir_;
  static fs::path* path_;
  static std::vector<float>* expected_;
};
TempDir* SharedFile::dir_ = nullptr;
fs::path* SharedFile::path_ = nullptr;
std::vector<float>* SharedFile::expected_ = nullptr;

// Runs work(i) in one thread for each i and returns the results by index once all have ended. The
// vector has its full size before the first thread starts and each thread writes only its own
// element, so no lock is needed; i is captured by value because the loop goes on changing it.
template <typename Work>
std::vector<int64_t> runThreads(int count, Work work) {
  std::vector<int64_t> wrong(static_cast<size_t>(count), 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i) threads.emplace_back([&, i] { wrong[static_cast<size_t>(i)] = work(i); });
  for (auto& thread : threads) thread.join();
  return wrong;
}

TEST_F(SharedFile, LegacyCallsFromSeveralThreadsGiveTheSingleThreadedValues) {
  const std::string name = path_->string();
  const int32_t mode = 1;
  int32_t status = -1;
  OpenModelFile(name.c_str(), &mode, &status, static_cast<int32_t>(name.size()));
  ASSERT_EQ(status, 0);
  // One thread for each variable, all reading through the same current file.
  const auto wrong = runThreads(Variables, [&](int i) {
    const int32_t v = i + 1;
    int64_t errors = 0;
    for (int32_t t = 1; t <= Steps; ++t) {
      for (int32_t s = 1 + i; s <= Segments; s += SegmentStride) {
        float value = 0;
        int32_t valueStatus = -1;
        ReadValue(&v, &s, &t, &value, &valueStatus);
        if (valueStatus != 0 || value != expected(v, s, t)) ++errors;
      }
    }
    return errors;
  });
  EXPECT_EQ(wrong, std::vector<int64_t>(Variables, 0));
}

TEST_F(SharedFile, OneHandleSharedByFourThreadsMixingSingleAndBlockReads) {
  zqx_reader* reader = zqx_reader_open(path_->string().c_str(), nullptr);
  ASSERT_NE(reader, nullptr);
  const auto wrong = runThreads(4, [&](int i) {
    int64_t errors = 0;
    // Threads 0 and 3 both get variable 1, the first by single values and the other by blocks, so
    // both ways meet on the same data.
    const int32_t v = i % Variables + 1;
    if (i % 2 == 0) {
      for (int32_t t = 1; t <= Steps; ++t) {
        for (int32_t s = 1 + i; s <= Segments; s += SegmentStride) {
          float value = 0;
          if (zqx_reader_value(reader, v, s, t, &value) != ZQX_OK || value != expected(v, s, t)) ++errors;
        }
      }
    } else {
      std::vector<float> block(static_cast<size_t>(Segments) * 10);
      // Blocks start at steps 1, 11 and so on to 191, which covers all 200 steps without a rest.
      for (int32_t t = 1; t + 9 <= Steps; t += 10) {
        // -1 cannot be a count of wrong values, so a refused read can be told from a mismatch.
        if (zqx_reader_read_block(reader, v, 1, Segments, t, 10, block.data(), block.size()) != ZQX_OK) return int64_t{-1};
        for (int32_t k = 0; k < 10; ++k) {
          for (int32_t s = 1; s <= Segments; ++s) {
            if (block[static_cast<size_t>(k * Segments + s - 1)] != expected(v, s, t + k)) ++errors;
          }
        }
      }
    }
    return errors;
  });
  // runThreads has joined its threads, so no read is under way at this close.
  zqx_reader_close(reader);
  EXPECT_EQ(wrong, std::vector<int64_t>(4, 0));
}

// An open in one thread while others read: a reader sees the file or no file
// (status 1, NaN), never a wrong value with status 0.
TEST_F(SharedFile, ReopeningWhileOtherThreadsReadNeverGivesAWrongValue) {
  const std::string name = path_->string();
  const int32_t mode = 1;
  std::atomic<bool> done{false};
  std::thread opener([&] {
    for (int i = 0; i < 50; ++i) {
      int32_t status = -1;
      OpenModelFile(name.c_str(), &mode, &status, static_cast<int32_t>(name.size()));
    }
    done = true;
  });
  const auto wrong = runThreads(2, [&](int i) {
    int64_t errors = 0;
    const int32_t v = i + 1;
    // Goes round the steps until the opener is done. The test for t == 1 makes sure that at least
    // one step is read even if the opener finishes first.
    for (int32_t t = 1; !done || t == 1; t = t % Steps + 1) {
      for (int32_t s = 1 + i; s <= Segments; s += 97) {
        float value = 0;
        int32_t status = -1;
        ReadValue(&v, &s, &t, &value, &status);
        // Status 0 requires the right value, and otherwise only status 1 with a NaN is accepted; a
        // failed read, status 2, counts as an error too.
        if (status == 0 ? value != expected(v, s, t) : (status != 1 || !std::isnan(value))) ++errors;
      }
    }
    return errors;
  });
  opener.join();
  EXPECT_EQ(wrong, std::vector<int64_t>(2, 0));
}

}  // namespace
