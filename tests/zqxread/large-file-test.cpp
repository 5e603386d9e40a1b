// SPDX-License-Identifier: MIT
// A file larger than 4 GiB, sparse on disk, read at its far end: every offset
// is 64-bit.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "support/model-fixture.h"
#include "support/run-program.h"
#include "zqxread/format.h"
#include "zqxread/model-file.h"
#include "zqxread/model-writer.h"
#include "zqxread/zqxread.h"

namespace {

using namespace zqxtest;

TEST(LargeFile, TheLastRecordOfAFileBeyondFourGibibytesReadsBack) {
  TempDir dir;
  const std::filesystem::path path = dir / "big.zqx";
  constexpr std::int32_t segments = 1000, variables = 2, steps = 600000;  // 8008-byte records, 4.8 GB
  {
    // The writer's scope ends before the file is grown, so it no longer has the file open when the
    // test changes it directly.
    zqx::ModelWriter writer(path, segments, variables);
    writer.setVariable(2, "LAST", "");
    writer.appendStep(0.0, std::vector<float>(static_cast<std::size_t>(segments * variables), 1.0f));
  }
  const zqx::Layout layout = *zqx::computeLayout(segments, variables, steps);
  // Guards the premise of the test: the last record starts at 248 + 599999 * 8008 = 4,804,792,240,
  // beyond the 4,294,967,296 that 32 bits can address.
  ASSERT_GT(layout.recordOffset(steps), std::uint64_t{1} << 32);

  // Grow the file sparsely, write the last record, then count every step.
  std::filesystem::resize_file(path, layout.dataEnd);
  std::string record(layout.recordBytes, '\0');
  const double lastTime = 25000.0;
  std::memcpy(record.data(), &lastTime, 8);
  for (std::int32_t s = 1; s <= segments; ++s) {
    const float value = static_cast<float>(s) + 0.5f;
    // Skips the 8-byte time and the 1000 values of variable 1, which stay zero. Segment 777 lands
    // at byte 8 + 4 * 1776 = 7112 with the value 777.5, which a float holds exactly.
    std::memcpy(record.data() + 8 + 4 * (segments + s - 1), &value, 4);  // variable 2
  }
  // Opening for both reading and writing keeps the existing content; output mode alone would empty
  // the file.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  ASSERT_TRUE(out.is_open());
  out.seekp(static_cast<std::streamoff>(layout.recordOffset(steps)));
  out.write(record.data(), static_cast<std::streamsize>(record.size()));
  const auto stepBytes = littleEndian32(steps);
  // The step count sits at byte 24 of the header and still says 1 from the writer, so it has to be
  // raised before the reader can reach the last step.
  out.seekp(24);
  out.write(reinterpret_cast<const char*>(stepBytes.data()), 4);
  out.close();
  // Buffered bytes may go out only at the close, so the stream is checked after it.
  ASSERT_FALSE(out.fail());

  zqx::ModelFile file(path);
  EXPECT_EQ(file.stepCount(), steps);
  EXPECT_EQ(file.stepTime(steps), lastTime);
  EXPECT_EQ(file.value(2, segments, steps), static_cast<float>(segments) + 0.5f);
  EXPECT_EQ(file.value(2, 1, steps), 1.5f);
  EXPECT_EQ(file.value(1, 1, 1), 1.0f);
  EXPECT_EQ(file.value(1, 1, steps / 2), 0.0f);  // a hole reads as zero

  const std::string name = path.string();
  const std::int32_t mode = 1, variable = 2, segment = 777, step = steps;
  std::int32_t status = -1;
  // The C interface has to reach the same far offset; it takes its arguments by pointer and the
  // length of the name separately.
  OpenModelFile(name.data(), &mode, &status, static_cast<std::int32_t>(name.size()));
  ASSERT_EQ(status, 0);
  float value = 0;
  ReadValue(&variable, &segment, &step, &value, &status);
  EXPECT_EQ(value, 777.5f);
  double time = 0;
  ReadStepTime(&step, &time);
  EXPECT_EQ(time, lastTime);
}

}  // namespace
