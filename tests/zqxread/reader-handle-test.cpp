// SPDX-License-Identifier: MIT
// The handle-based C reader: several files at once, block reads that agree
// with single values, and refusals that leave the caller's array untouched.
#include <gtest/gtest.h>

#include <atomic>
#include <bit>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "support/model-fixture.h"
#include "support/run-program.h"
#include "zqxread/zqxread.h"
#include "zqxread/zqxreader.h"
#include "zqxread/zqxwrite.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

// Opens a reader for the length of a scope and closes it at the end, also when an ASSERT leaves
// the test early.
struct ReaderHandle {
  explicit ReaderHandle(const fs::path& path) : reader(zqx_reader_open(path.string().c_str(), &status)) {}
  ~ReaderHandle() { zqx_reader_close(reader); }
  // Must stay declared before reader: members are initialized in this order, and the open writes
  // the status through its address. The other way round, the -1 would overwrite the result.
  int status = -1;
  zqx_reader* reader;
};

TEST(ReaderHandles, TwoFilesOpenAtOnceKeepTheirOwnCountsNamesAndValues) {
  TempDir dir;
  writeFixture(dir / "a.zqx", 3, 2, 4);
  writeFixture(dir / "b.zqx", 5, 1, 2);
  // The two files differ in every count, and both are open before the first question, so an answer
  // taken from the wrong handle shows up.
  ReaderHandle a(dir / "a.zqx");
  ReaderHandle b(dir / "b.zqx");
  ASSERT_NE(a.reader, nullptr);
  ASSERT_NE(b.reader, nullptr);
  int32_t segments = 0, variables = 0, steps = 0;
  ASSERT_EQ(zqx_reader_counts(a.reader, &segments, &variables, &steps), ZQX_OK);
  EXPECT_EQ((std::vector<int32_t>{segments, variables, steps}), (std::vector<int32_t>{3, 2, 4}));
  ASSERT_EQ(zqx_reader_counts(b.reader, &segments, &variables, &steps), ZQX_OK);
  EXPECT_EQ((std::vector<int32_t>{segments, variables, steps}), (std::vector<int32_t>{5, 1, 2}));

  // A name is 30 characters, padded with blanks, and the handle calls add a NUL after it; the
  // legacy calls do not.
  char name[ZQX_TEXT_BYTES + 1];
  ASSERT_EQ(zqx_reader_variable_name(a.reader, 2, name, sizeof name), ZQX_OK);
  EXPECT_EQ(std::string(name), "VAR2" + std::string(26, ' '));
  ASSERT_EQ(zqx_reader_variable_description(a.reader, 1, name, sizeof name), ZQX_OK);
  EXPECT_EQ(std::string(name), "description 1" + std::string(17, ' '));

  int32_t date[6] = {};
  ASSERT_EQ(zqx_reader_reference_date(a.reader, &date[0], &date[1], &date[2], &date[3], &date[4], &date[5]), ZQX_OK);
  EXPECT_EQ((std::vector<int32_t>(date, date + 6)), (std::vector<int32_t>{2001, 2, 3, 4, 5, 6}));
  double start = 0, end = 0;
  ASSERT_EQ(zqx_reader_time_span(a.reader, &start, &end), ZQX_OK);
  EXPECT_EQ(start, fixtureTime(1));
  EXPECT_EQ(end, fixtureTime(4));

  float value = 0;
  // Segment 5 exists only in b, and variable 2 and step 4 below only in a, so mixed-up handles
  // would be refused, not just give another value.
  ASSERT_EQ(zqx_reader_value(b.reader, 1, 5, 2, &value), ZQX_OK);
  EXPECT_EQ(value, fixtureValue(1, 5, 2));
  ASSERT_EQ(zqx_reader_value(a.reader, 2, 3, 4, &value), ZQX_OK);
  EXPECT_EQ(value, fixtureValue(2, 3, 4));
}

TEST(ReaderHandles, BlockSeriesStepAndTimeReadsMatchTheFile) {
  TempDir dir;
  writeFixture(dir / "m.zqx", 7, 3, 9);
  ReaderHandle file(dir / "m.zqx");
  ASSERT_NE(file.reader, nullptr);

  std::vector<float> block(4 * 5);
  // Variable 2, segments 3 to 6, steps 5 to 9. The capacity is counted in elements, not bytes.
  ASSERT_EQ(zqx_reader_read_block(file.reader, 2, 3, 4, 5, 5, block.data(), block.size()), ZQX_OK);
  for (int32_t t = 5; t <= 9; ++t) {
    // Steps follow one another and segments lie together within a step: step 7, segment 4 is at (7
    // - 5) * 4 + (4 - 3) = 9.
    for (int32_t s = 3; s <= 6; ++s) EXPECT_EQ(block[static_cast<size_t>((t - 5) * 4 + (s - 3))], fixtureValue(2, s, t));
  }

  std::vector<float> series(9);
  // The last variable and last segment over all steps, where an index off by one would leave the
  // record.
  ASSERT_EQ(zqx_reader_read_series(file.reader, 3, 7, 1, 9, series.data(), series.size()), ZQX_OK);
  for (int32_t t = 1; t <= 9; ++t) EXPECT_EQ(series[static_cast<size_t>(t - 1)], fixtureValue(3, 7, t));

  std::vector<float> step(3 * 7);
  ASSERT_EQ(zqx_reader_read_step(file.reader, 4, step.data(), step.size()), ZQX_OK);
  for (int32_t v = 1; v <= 3; ++v) {
    // A whole step is ordered by variable, then segment: variable 2, segment 3 is at 1 * 7 + 2 =
    // 9.
    for (int32_t s = 1; s <= 7; ++s) EXPECT_EQ(step[static_cast<size_t>((v - 1) * 7 + (s - 1))], fixtureValue(v, s, 4));
  }

  std::vector<double> times(3);
  // Three times from step 7 on, ending exactly at the last step, 9.
  ASSERT_EQ(zqx_reader_step_times(file.reader, 7, 3, times.data(), times.size()), ZQX_OK);
  EXPECT_EQ(times, (std::vector<double>{fixtureTime(7), fixtureTime(8), fixtureTime(9)}));
  EXPECT_EQ(zqx_reader_verify_unchanged(file.reader), ZQX_OK);
}

// Every refused request: the right status, a message, and not one element written.
TEST(ReaderHandles, RefusedRequestsWriteNothing) {
  TempDir dir;
  writeFixture(dir / "m.zqx", 4, 2, 3);
  ReaderHandle file(dir / "m.zqx");
  ASSERT_NE(file.reader, nullptr);
  struct Case {
    const char* what;
    int32_t variable, firstSegment, segmentCount, firstStep, stepCount;
    size_t capacity;
    int status;
  };
  // The file has 4 segments, 2 variables and 3 steps. Segments 3 to 5 and steps 3 to 4 start
  // inside and end outside; 2 + INT32_MAX does not fit in 32 bits; 4 segments over 3 steps need 12
  // elements, one more than the capacity of 11.
  const Case cases[] = {
      {"variable 0", 0, 1, 1, 1, 1, 64, ZQX_OUT_OF_RANGE},
      {"variable past the last", 3, 1, 1, 1, 1, 64, ZQX_OUT_OF_RANGE},
      {"segments running past the last", 1, 3, 3, 1, 1, 64, ZQX_OUT_OF_RANGE},
      {"steps running past the last", 1, 1, 4, 3, 2, 64, ZQX_OUT_OF_RANGE},
      {"step 0", 1, 1, 4, 0, 1, 64, ZQX_OUT_OF_RANGE},
      {"a negative count", 1, 1, -1, 1, 1, 64, ZQX_OUT_OF_RANGE},
      {"counts whose sum overflows", 1, 2, INT32_MAX, 1, 1, 64, ZQX_OUT_OF_RANGE},
      {"an array one too small", 1, 1, 4, 1, 3, 11, ZQX_BAD_ARGUMENT},
  };
  // A NaN whose bits differ from the missing-value NaN, so filling the array with that one would
  // be noticed too. It has to be compared by bits, since no NaN equals itself.
  const float sentinel = std::bit_cast<float>(0x7F800001u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The array really has 64 elements even where the capacity given is 11, so a stray write lands
    // in it and is seen.
    std::vector<float> values(64, sentinel);
    EXPECT_EQ(zqx_reader_read_block(file.reader, c.variable, c.firstSegment, c.segmentCount, c.firstStep, c.stepCount,
                                    values.data(), c.capacity),
              c.status);
    EXPECT_NE(std::string(zqx_last_error()), "");
    for (float v : values) EXPECT_EQ(std::bit_cast<uint32_t>(v), 0x7F800001u);
  }
  std::vector<double> times(4, -1.0);
  // Step 3 exists and step 4 does not. The request is refused as a whole, so not even the time of
  // step 3 is written.
  EXPECT_EQ(zqx_reader_step_times(file.reader, 3, 2, times.data(), times.size()), ZQX_OUT_OF_RANGE);
  EXPECT_EQ(times, std::vector<double>(4, -1.0));
  std::vector<float> step(8, sentinel);
  // A step holds 4 * 2 = 8 values, so 7 is one too few; the next call has the room but asks for a
  // step past the last.
  EXPECT_EQ(zqx_reader_read_step(file.reader, 1, step.data(), 7), ZQX_BAD_ARGUMENT);
  EXPECT_EQ(zqx_reader_read_step(file.reader, 4, step.data(), 8), ZQX_OUT_OF_RANGE);
  for (float v : step) EXPECT_EQ(std::bit_cast<uint32_t>(v), 0x7F800001u);
  char name[ZQX_TEXT_BYTES] = "unchanged";
  // The buffer has room for the 30 characters but not for the NUL, and the call refuses instead of
  // cutting the name.
  EXPECT_EQ(zqx_reader_variable_name(file.reader, 1, name, sizeof name), ZQX_BAD_ARGUMENT);
  EXPECT_EQ(std::string(name), "unchanged");
  EXPECT_EQ(zqx_reader_counts(nullptr, nullptr, nullptr, nullptr), ZQX_BAD_ARGUMENT);
}

TEST(ReaderHandles, AFailedOpenGivesNullTheReasonAndAMessage) {
  TempDir dir;
  writeFile(dir / "short.zqx", "not a model file");
  struct Case {
    fs::path path;
    int status;
  };
  // The 16 bytes of short.zqx can be opened but are no model file, so its status differs from that
  // of a missing path or a directory.
  for (const Case& c : {Case{dir / "missing.zqx", ZQX_OPEN_CANNOT_OPEN}, Case{dir / "short.zqx", ZQX_OPEN_NOT_ZQX},
                        Case{dir.path(), ZQX_OPEN_CANNOT_OPEN}}) {
    SCOPED_TRACE(c.path);
    int status = -1;
    EXPECT_EQ(zqx_reader_open(c.path.string().c_str(), &status), nullptr);
    EXPECT_EQ(status, c.status);
    EXPECT_NE(std::string(zqx_last_error()).find(c.path.string()), std::string::npos) << zqx_last_error();
  }
  // With no path and nowhere to put a status, the call must still return null.
  EXPECT_EQ(zqx_reader_open(nullptr, nullptr), nullptr);
}

// A caller's mistakes with handles are refused at the boundary: every call on
// a closed handle, a second close, and a close while other threads read.
TEST(ReaderHandles, ClosedAndForeignHandlesAreRefusedNotFollowed) {
  TempDir dir;
  writeFixture(dir / "m.zqx", 4, 2, 6);
  int status = -1;
  zqx_reader* reader = zqx_reader_open((dir / "m.zqx").string().c_str(), &status);
  ASSERT_NE(reader, nullptr);
  zqx_reader_close(reader);
  zqx_reader_close(reader);  // a second close does nothing
  // The close returns nothing, so the message is the only way to learn that it was refused.
  EXPECT_NE(std::string(zqx_last_error()).find("closed"), std::string::npos) << zqx_last_error();

  float value = 7.0f;
  std::vector<float> block(4, 7.0f);
  double time = 7.0;
  char name[ZQX_TEXT_BYTES + 1] = "untouched";
  int32_t steps = -1;
  int32_t variables[] = {1};
  int32_t segments[] = {1};
  // A braced list is evaluated from left to right, so the message checked below is the one left by
  // the last call, zqx_reader_verify_unchanged.
  const std::vector<int> statuses = {
      zqx_reader_counts(reader, nullptr, nullptr, &steps),
      zqx_reader_value(reader, 1, 1, 1, &value),
      zqx_reader_read_series(reader, 1, 1, 1, 4, block.data(), block.size()),
      zqx_reader_read_selection(reader, variables, 1, segments, 1, 1, 1, block.data(), block.size()),
      zqx_reader_step_times(reader, 1, 1, &time, 1),
      zqx_reader_variable_name(reader, 1, name, sizeof name),
      zqx_reader_verify_unchanged(reader),
  };
  EXPECT_EQ(statuses, std::vector<int>(statuses.size(), ZQX_BAD_ARGUMENT));
  EXPECT_NE(std::string(zqx_last_error()).find("closed"), std::string::npos) << zqx_last_error();
  EXPECT_EQ(steps, -1);
  EXPECT_EQ(value, 7.0f);
  EXPECT_EQ(block, std::vector<float>(4, 7.0f));
  EXPECT_EQ(std::string(name), "untouched");

  // A handle the library never gave, and a reopened slot: the old handle stays closed.
  zqx_reader* again = zqx_reader_open((dir / "m.zqx").string().c_str(), &status);
  ASSERT_NE(again, nullptr);
  // If the new handle had the old one's value, the closed handle would work again and reach a file
  // its holder never opened.
  EXPECT_NE(again, reader);
  EXPECT_EQ(zqx_reader_value(reader, 1, 1, 1, &value), ZQX_BAD_ARGUMENT);
  EXPECT_EQ(zqx_reader_value(again, 1, 1, 1, &value), ZQX_OK);
  EXPECT_EQ(value, fixtureValue(1, 1, 1));
  int local = 0;
  // The address of a local int was never given out as a handle, so it has to be looked up and
  // refused, not read as a reader.
  EXPECT_EQ(zqx_reader_value(reinterpret_cast<zqx_reader*>(&local), 1, 1, 1, &value), ZQX_BAD_ARGUMENT);
  zqx_reader_close(again);

  // Writers: every call after the close, and the second close, give -1 and a message.
  zqx_writer* writer = zqx_writer_create((dir / "w.zqx").string().c_str(), 2, 1);
  ASSERT_NE(writer, nullptr) << zqx_writer_last_error();
  const float values[] = {1.0f, 2.0f};
  // Two values make one full step for this writer, and the step must be in the file once the close
  // returns 0.
  ASSERT_EQ(zqx_writer_append_step(writer, 0.0, values, 2), 0);
  ASSERT_EQ(zqx_writer_close(writer), 0);
  int32_t written = -1;
  const std::vector<int> writerStatuses = {
      zqx_writer_append_step(writer, 1.0, values, 2), zqx_writer_step_count(writer, &written),
      zqx_writer_flush(writer), zqx_writer_set_end_time(writer, 3.0), zqx_writer_close(writer)};
  EXPECT_EQ(writerStatuses, std::vector<int>(writerStatuses.size(), -1));
  EXPECT_NE(std::string(zqx_writer_last_error()).find("closed"), std::string::npos) << zqx_writer_last_error();
  EXPECT_EQ(written, -1);
  zqx_reader* check = zqx_reader_open((dir / "w.zqx").string().c_str(), &status);
  ASSERT_NE(check, nullptr);
  // Counts the caller does not want may be passed as null. The single step shows that the append
  // refused after the close left nothing in the file.
  ASSERT_EQ(zqx_reader_counts(check, nullptr, nullptr, &steps), ZQX_OK);
  EXPECT_EQ(steps, 1);
  zqx_reader_close(check);
}

TEST(ReaderHandles, ACloseWhileOtherThreadsReadLetsTheirReadsFinishOrBeRefused) {
  TempDir dir;
  writeFixture(dir / "m.zqx", 16, 3, 64);
  // The close meets the reads at a different moment in each round, so repeating it covers more of
  // the possible orders.
  for (int round = 0; round < 20; ++round) {
    int status = -1;
    zqx_reader* reader = zqx_reader_open((dir / "m.zqx").string().c_str(), &status);
    ASSERT_NE(reader, nullptr);
    std::atomic<bool> wrong{false};
    // Counts the threads that are running. The close waits for all three, as it could otherwise
    // come before any of them had begun to read.
    std::atomic<int> started{0};
    std::vector<std::thread> readers;
    for (int k = 0; k < 3; ++k) {
      readers.emplace_back([&, k] {
        std::vector<float> series(64);
        started.fetch_add(1);
        for (int i = 0; i < 400; ++i) {
          // Stays within 1 to 16 and differs between the threads at the same i: thread 0 starts at
          // segment 1, thread 2 at segment 3.
          const int32_t segment = 1 + (i + k) % 16;
          const int result = zqx_reader_read_series(reader, 2, segment, 1, 64, series.data(), series.size());
          if (result == ZQX_BAD_ARGUMENT) break;  // closed: refused from now on
          // A read that overlaps the close must be either complete or refused. The last element is
          // checked because a series cut short would lack it.
          if (result != ZQX_OK || series[63] != fixtureValue(2, segment, 64)) wrong = true;
        }
      });
    }
    while (started.load() < 3) std::this_thread::yield();
    zqx_reader_close(reader);
    // The threads use the locals of this round by reference, so they must end before wrong is read
    // and the round's variables go away.
    for (std::thread& thread : readers) thread.join();
    EXPECT_FALSE(wrong.load()) << "round " << round;
    float value = 0.0f;
    EXPECT_EQ(zqx_reader_value(reader, 1, 1, 1, &value), ZQX_BAD_ARGUMENT);
  }
}

TEST(ReaderHandles, TheVersionIsTheBuiltOne) {
  EXPECT_STREQ(zqx_version(), ZQXREAD_VERSION_STRING);
  // Two decimal digits each for minor and patch, so 1.2.3 would give 10203 and versions compare as
  // plain numbers.
  EXPECT_EQ(ZQXREAD_VERSION_NUMBER,
            ZQXREAD_VERSION_MAJOR * 10000 + ZQXREAD_VERSION_MINOR * 100 + ZQXREAD_VERSION_PATCH);
}

// The legacy calls over handles: a failed open still leaves no current file.
TEST(LegacyReader, AFailedOpenLeavesNoCurrentFile) {
  TempDir dir;
  writeFixture(dir / "m.zqx", 2, 1, 1);
  const std::string good = (dir / "m.zqx").string();
  const std::string bad = (dir / "missing.zqx").string();
  const int32_t mode = 1;
  int32_t status = -1, count = -1;
  // A good file comes first, so that the failed open has a current file to drop.
  OpenModelFile(good.c_str(), &mode, &status, static_cast<int32_t>(good.size()));
  ASSERT_EQ(status, 0);
  GetSegmentCount(&count);
  EXPECT_EQ(count, 2);
  OpenModelFile(bad.c_str(), &mode, &status, static_cast<int32_t>(bad.size()));
  EXPECT_EQ(status, 1);
  GetSegmentCount(&count);
  EXPECT_EQ(count, 0);
  double time = 0;
  const int32_t step = 1;
  ReadStepTime(&step, &time);
  EXPECT_TRUE(std::isnan(time));
}

}  // namespace
