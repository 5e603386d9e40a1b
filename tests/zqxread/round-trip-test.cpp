// SPDX-License-Identifier: MIT
// Writer then reader: every field, name byte and value bit comes back as written.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "support/run-program.h"
#include "zqxread/model-file.h"
#include "zqxread/model-writer.h"
#include "zqxread/zqxread.h"
#include "zqxread/zqxwrite.h"
#include "support/model-fixture.h"

namespace {

using namespace zqxtest;

TEST(ModelRoundTrip, EveryValueAndTimeOfAFixtureReadsBack) {
  TempDir dir;
  // The three counts differ from each other, so a writer or reader that swaps two of them gives a
  // wrong count instead of passing by chance.
  writeFixture(dir / "m.zqx", 4, 3, 5);
  zqx::ModelFile file(dir / "m.zqx");
  EXPECT_EQ(file.segmentCount(), 4);
  EXPECT_EQ(file.variableCount(), 3);
  EXPECT_EQ(file.stepCount(), 5);
  EXPECT_EQ(file.referenceDate(), (zqx::DateTime{2001, 2, 3, 4, 5, 6}));
  EXPECT_EQ(file.startTime(), fixtureTime(1));
  EXPECT_EQ(file.endTime(), fixtureTime(5));
  // Names and descriptions come back at their full width of 30 bytes, padded with blanks: "VAR2"
  // takes 4 bytes and 26 blanks, "description 3" takes 13 and 17.
  EXPECT_EQ(file.variableName(2), "VAR2" + std::string(26, ' '));
  EXPECT_EQ(file.variableDescription(3), "description 3" + std::string(17, ' '));
  for (std::int32_t t = 1; t <= 5; ++t) {
    EXPECT_EQ(file.stepTime(t), fixtureTime(t));
    for (std::int32_t v = 1; v <= 3; ++v) {
      for (std::int32_t s = 1; s <= 4; ++s) EXPECT_EQ(file.value(v, s, t), fixtureValue(v, s, t));
    }
  }
  // One step holds 3 variables x 4 segments. Variables and segments count from 1 but the array
  // from 0, so variable 2, segment 3 is at (2 - 1) * 4 + (3 - 1) = 6.
  std::vector<float> step(12);
  file.readStepValues(2, step);
  EXPECT_EQ(step[1 * 4 + 2], fixtureValue(2, 3, 2));
}

TEST(ModelRoundTrip, NamesKeepTrailingBlanksAndOddBytesWhole) {
  TempDir dir;
  // The explicit length carries the string past the NUL in second place; built from the pointer
  // alone it would end after "A".
  const std::string oddName("A\0,\"\xff\r\n  ", 10);
  const std::string fullWidth(30, 'N');
  const std::string blanksOnly(30, ' ');
  {
    zqx::ModelWriter writer(dir / "m.zqx", 1, 3);
    writer.setVariable(1, oddName, "x  ");
    writer.setVariable(2, fullWidth, fullWidth);
    writer.setVariable(3, "", blanksOnly);
    writer.close();
  }
  zqx::ModelFile file(dir / "m.zqx");
  EXPECT_EQ(file.variableName(1), oddName + std::string(20, ' '));
  // Blanks given by the caller and blanks added as padding look the same once stored: "x  " and
  // "x" would both read back as x and 29 blanks.
  EXPECT_EQ(file.variableDescription(1), "x" + std::string(29, ' '));
  EXPECT_EQ(file.variableName(2), fullWidth);
  EXPECT_EQ(file.variableDescription(2), fullWidth);
  EXPECT_EQ(file.variableName(3), blanksOnly);
}

TEST(ModelRoundTrip, SpecialFloatValuesKeepEveryBit) {
  const std::vector<std::uint32_t> valueBits = {
      0x00000000u,  // +0
      0x80000000u,  // -0
      0x7F800000u,  // +inf
      0xFF800000u,  // -inf
      0x7FC00000u,  // quiet NaN
      0xFFC00001u,  // negative quiet NaN with a payload
      0x7F800001u,  // signalling NaN
      0x00000001u,  // smallest subnormal
      0x807FFFFFu,  // largest negative subnormal
      0x7F7FFFFFu,  // largest finite
  };
  TempDir dir;
  std::vector<float> values;
  // The values are made from bit patterns and compared as bit patterns, because == finds a NaN
  // unequal to itself and -0 equal to +0.
  for (std::uint32_t bits : valueBits) values.push_back(std::bit_cast<float>(bits));
  const auto segments = static_cast<std::int32_t>(values.size());
  // The bits 0...01 are the smallest positive double. It lies just above -0.0, so the two steps
  // below are still in rising order of time.
  const double subnormalTime = std::bit_cast<double>(std::uint64_t{1});
  {
    zqx::ModelWriter writer(dir / "m.zqx", segments, 1);
    writer.appendStep(-0.0, values);
    writer.appendStep(subnormalTime, values);
    writer.close();
  }
  zqx::ModelFile file(dir / "m.zqx");
  EXPECT_EQ(bitsOf(file.stepTime(1)), 0x8000000000000000u);
  EXPECT_EQ(bitsOf(file.stepTime(2)), 1u);
  for (std::int32_t s = 1; s <= segments; ++s) {
    SCOPED_TRACE(s);
    EXPECT_EQ(bitsOf(file.value(1, s, 2)), valueBits[static_cast<std::size_t>(s - 1)]);
    float viaC = 0;
    // Both statuses start at -1, so the expected 0 must have been written by the call.
    std::int32_t status = -1;
    const std::int32_t mode = 1, variable = 1, step = 2;
    const std::string name = (dir / "m.zqx").string();
    std::int32_t openStatus = -1;
    // ReadValue takes no file argument: it reads from the file opened here, so the open has to
    // succeed first. Arguments go by address, except the length of the name, which is passed by
    // value at the end.
    OpenModelFile(name.c_str(), &mode, &openStatus, static_cast<std::int32_t>(name.size()));
    ASSERT_EQ(openStatus, 0);
    ReadValue(&variable, &s, &step, &viaC, &status);
    EXPECT_EQ(bitsOf(viaC), valueBits[static_cast<std::size_t>(s - 1)]);
    EXPECT_EQ(status, 0);
  }
}

TEST(ModelRoundTrip, ExplicitStartAndEndTimesOverrideTheStepTimes) {
  TempDir dir;
  zqx::ModelWriter writer(dir / "m.zqx", 1, 1);
  // The end is set before the first step and the start after the last one, so an explicit time has
  // to hold in either order. The steps themselves run from 1.0 to 2.0.
  writer.setEndTime(9.5);
  const float value = 1.0f;
  writer.appendStep(1.0, {&value, 1});
  writer.appendStep(2.0, {&value, 1});
  writer.setStartTime(-3.0);
  writer.close();
  zqx::ModelFile file(dir / "m.zqx");
  EXPECT_EQ(file.startTime(), -3.0);
  EXPECT_EQ(file.endTime(), 9.5);
}

TEST(ModelRoundTrip, EmptyFilesOfEveryKindAreValid) {
  TempDir dir;
  // Zero segments, zero variables, both and neither are covered. The first entry names std::pair
  // to give the list its element type, which the bare braces after it need.
  for (auto [segments, variables] : {std::pair{0, 0}, {0, 3}, {5, 0}, {2, 2}}) {
    SCOPED_TRACE(std::to_string(segments) + "x" + std::to_string(variables));
    { zqx::ModelWriter writer(dir / "m.zqx", segments, variables); }
    // The writer above got no step and no close() call; its destructor alone has to leave a file
    // that opens.
    zqx::ModelFile file(dir / "m.zqx");
    EXPECT_EQ(file.stepCount(), 0);
    EXPECT_EQ(file.segmentCount(), segments);
    EXPECT_EQ(file.variableCount(), variables);
    EXPECT_EQ(file.startTime(), 0.0);
    EXPECT_EQ(file.endTime(), 0.0);
    // A file without steps is the 128-byte header and 60 bytes per variable, whatever the segment
    // count: 2 x 2 gives 128 + 120 = 248 bytes.
    EXPECT_EQ(std::filesystem::file_size(dir / "m.zqx"), 128u + 60u * static_cast<unsigned>(variables));
  }
}

TEST(ModelRoundTrip, AVariableTableLargerThanOneWritePieceIsWhole) {
  TempDir dir;
  constexpr std::int32_t variables = 3000;  // 180000 bytes of table
  {
    zqx::ModelWriter writer(dir / "m.zqx", 1, variables);
    // Only these five entries are set: both ends of the table, the neighbours 1024 and 1025, and
    // 2048. An entry shifted or lost between pieces would put a name in the wrong place.
    for (std::int32_t v : {1, 1024, 1025, 2048, variables}) writer.setVariable(v, "V" + std::to_string(v), "d");
    std::vector<float> values(variables, 0.5f);
    values.back() = 7.0f;
    writer.appendStep(1.0, values);
  }
  zqx::ModelFile file(dir / "m.zqx");
  // The header, the table and one step record of an 8-byte time and 3000 floats: 128 + 180000 + 8
  // + 12000 = 192136 bytes.
  EXPECT_EQ(std::filesystem::file_size(dir / "m.zqx"), 128u + 60u * variables + 8u + 4u * variables);
  for (std::int32_t v = 1; v <= variables; ++v) {
    const bool named = v == 1 || v == 1024 || v == 1025 || v == 2048 || v == variables;
    const std::string expected = named ? "V" + std::to_string(v) : "";
    // Entries that were not set must read as 30 blanks, not as NUL bytes. ASSERT stops at the
    // first bad entry, which would otherwise be followed by thousands of the same failures.
    ASSERT_EQ(file.variableName(v), expected + std::string(30 - expected.size(), ' ')) << v;
    ASSERT_EQ(file.variableDescription(v), (named ? "d" : " ") + std::string(29, ' ')) << v;
  }
  EXPECT_EQ(file.value(variables, 1, 1), 7.0f);
}

TEST(ModelRoundTrip, TheCWriterWritesWhatTheReaderReads) {
  TempDir dir;
  const std::string path = (dir / "c.zqx").string();
  zqx_writer* writer = zqx_writer_create(path.c_str(), 2, 2);
  ASSERT_NE(writer, nullptr) << zqx_writer_last_error();
  EXPECT_EQ(zqx_writer_set_reference_date(writer, 1999, 12, 31, 0, 0, 0), 0);
  EXPECT_EQ(zqx_writer_set_variable(writer, 1, "FLOW", 4, "m3/s", 4), 0);
  // Lengths are passed beside the pointers, so a name can hold a NUL, and a null description of
  // length 0 is stored as blanks.
  EXPECT_EQ(zqx_writer_set_variable(writer, 2, "N\0X", 3, nullptr, 0), 0);
  const float values[] = {1, 2, 3, 4};
  EXPECT_EQ(zqx_writer_append_step(writer, 0.25, values, 4), 0);
  // A step takes 2 x 2 = 4 values. Three are refused with -1, and the refused step is not counted:
  // the file closes normally with one step.
  EXPECT_EQ(zqx_writer_append_step(writer, 0.5, values, 3), -1);
  EXPECT_NE(std::string(zqx_writer_last_error()).find("4 values"), std::string::npos) << zqx_writer_last_error();
  EXPECT_EQ(zqx_writer_close(writer), 0);

  zqx::ModelFile file(path);
  EXPECT_EQ(file.stepCount(), 1);
  EXPECT_EQ(file.referenceDate(), (zqx::DateTime{1999, 12, 31, 0, 0, 0}));
  EXPECT_EQ(file.variableName(2), std::string("N\0X", 3) + std::string(27, ' '));
  EXPECT_EQ(file.variableDescription(2), std::string(30, ' '));
  // Variable 2, segment 1 is at (2 - 1) * 2 + 0 = 2 in the array, the value 3.
  EXPECT_EQ(file.value(2, 1, 1), 3.0f);
}

}  // namespace
