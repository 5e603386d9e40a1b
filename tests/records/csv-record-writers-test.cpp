// SPDX-License-Identifier: MIT
// The CSV data record writers against the general layout executor: the same
// bytes for every count of values and every class of value, the same reports
// and the same bytes on disk when the disk fills, and no heap allocation once
// a channel's buffers exist.
#include <fcntl.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "records/csv-record-writers.h"
#include "records/edit-output.h"
#include "records/fixed-real-field.h"
#include "records/formatted-output.h"
#include "records/record-layout.h"
#include "platform/system-calls.h"
#include "run-end-capture.h"
#include "support/bit-patterns.h"

// Heap allocations made while `countingAllocations` is set: every form of
// new and delete replaced by malloc and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// Raised only around the statements being measured, so that what the test framework allocates is
// not counted.
bool countingAllocations = false;
std::size_t allocations = 0;
}  // namespace

// A size of 0 asks malloc for 1 byte, because malloc(0) may return null and null must mean failure
// here. The array form forwards to this one, so an array allocation is counted once.
void* operator new(std::size_t size) {
  if (countingAllocations) ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (countingAllocations) ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace zqxtest {
namespace {

using zqx2csv::OpenStatus;
namespace platform = zqx::platform;

// Parsed on the first call and kept, so later records do not pay for the parsing. The allocation
// test relies on this by writing one such record before it starts counting.
const zqx2csv::RecordLayout& datedLayout() {
  static const auto layout = zqx2csv::RecordLayout::parse("(A10,' ',A8,',',200(F15.5,','))");
  return layout;
}
const zqx2csv::RecordLayout& timedLayout() {
  static const auto layout = zqx2csv::RecordLayout::parse("(F15.5,',',100(F15.5,','))");
  return layout;
}

// The reference for writeDatedValuesRecord: it hands over one item at a time in the layout's
// order, date, clock, then values. A full record is 20 + 200 x 16 + 2 = 3222 bytes, and values
// beyond the 200 go on in further records.
void writeDatedThroughLayout(int channel, std::string_view date, std::string_view clock,
                             const std::vector<float>& values) {
  zqx2csv::FormattedWrite write(channel, datedLayout());
  write.item(date);
  write.item(clock);
  for (float value : values) write.item(value);
  write.finish();
}

// The reference for writeTimedValuesRecord. The time is passed as a double and the values as
// floats, so one record passes through both kinds of real editing.
void writeTimedThroughLayout(int channel, double time, const std::vector<float>& values) {
  zqx2csv::FormattedWrite write(channel, timedLayout());
  write.item(time);
  for (float value : values) write.item(value);
  write.finish();
}

using zqxtest::fromBits;

// Values of every class, and values on the edges of the field's rounding,
// sign, carry and width.
const std::vector<float> SpecialValues = {
    fromBits(0x00000000), fromBits(0x80000000),  // zeros
    fromBits(0x7f800000), fromBits(0xff800000),  // infinities
    fromBits(0x7fc00000), fromBits(0xffc00000), fromBits(0x7f800001), fromBits(0xff812345),  // NaNs
    fromBits(0x00000001), fromBits(0x80000001), fromBits(0x007fffff), fromBits(0x807fffff),  // subnormals
    fromBits(0x00800000), fromBits(0x80800000),                                            // smallest normals
    fromBits(0x7f7fffff), fromBits(0xff7fffff),                                            // largest
    0.000005f, 0.0000049f, -0.000005f, -0.0000049f, 0.00001f, -0.00001f, 0.000015f,
    0.999995f, -0.999995f, 9.999995f, 99999.995f, 0.5f, -0.5f, 1.0f, -1.0f, 123.456f,
    78141624.0f, 99999999.0f, -99999999.0f, 999999936.0f, -999999936.0f, 1.0e9f, 9.9999999e8f,
    -1.0e8f, 1.0e10f, -1.0e10f, 3.0e38f, 1.0e-30f, -1.0e-30f,
    // Exact halves at the fifth decimal, and whole numbers at the eighth digit:
    // the scaling's rounding, not the exact value, decides them.
    10.671875f, -11.453125f, 0.015625f, 123.0f, -150.5f, 4194303.5f, 8388607.0f, 9.5367431640625e-7f,
};

// Random values: any bit pattern, typical magnitudes of both signs, and
// values a few units in the last place from a rounding boundary.
std::vector<float> randomValues(std::mt19937_64& random, std::size_t count) {
  // The caller's generator has a fixed seed and is advanced here, so a test meets the same values
  // on each run of one build.
  std::vector<float> values(count);
  for (float& value : values) {
    switch (random() % 4) {
      case 0:
        value = fromBits(static_cast<std::uint32_t>(random()));
        break;
      case 1: {
        // Exponents from -6 to just under 8, so the magnitudes run from a tenth of the last
        // decimal shown up to the eight-digit numbers.
        const double exponent = static_cast<double>(random() % 1400000) / 100000.0 - 6.0;
        value = static_cast<float>((random() % 2 == 0 ? 1.0 : -1.0) * std::pow(10.0, exponent));
        break;
      }
      case 2: {
        // The numerator ends in one half, so dividing by 10 to the fifth gives a tie at the fifth
        // decimal, such as 150000.5 / 100000 = 1.500005. The other powers put the tie at other
        // digits.
        const double boundary = (static_cast<double>(random() % 2000000) + 0.5) /
                                std::pow(10.0, static_cast<double>(random() % 12));
        const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(boundary));
        // Moves the bit pattern by -2 to +2, to land on, just below and just above the boundary.
        // The smallest boundary is still a normal float, so the subtraction does not wrap.
        value = fromBits(bits + static_cast<std::uint32_t>(random() % 5) - 2u);
        break;
      }
      default:
        value = SpecialValues[random() % SpecialValues.size()];
        break;
    }
  }
  return values;
}

class CsvRecordWriters : public RunEndCapture {
 protected:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string content(const std::string& name) const { return readFile(dir_ / name); }
};

TEST_F(CsvRecordWriters, TheFieldEditorMatchesTheGeneralOneOnEveryClassOfValue) {
  std::mt19937_64 random(7);
  // The special values come first, so a failure among them is met before the random ones. They
  // include the limits of the width: 999999936.00000 fills the 15 characters exactly, and the same
  // number with a minus sign no longer fits.
  std::vector<float> values = SpecialValues;
  const std::vector<float> more = randomValues(random, 1 << 20);
  values.insert(values.end(), more.begin(), more.end());
  // The many-value form decides a block of roundings before writing them.
  std::vector<char> fields(values.size() * 16);
  // Each value takes 16 bytes, 15 for the field and one for the comma, and the returned pointer
  // must lie just behind the last comma.
  EXPECT_EQ(zqx2csv::editReal32F15_5Fields(fields.data(), values.data(), values.size()), fields.data() + fields.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    const float value = values[i];
    char expected[16];
    // The general editor writes the 15 characters only, so the comma is added by hand to compare
    // it with the two fast forms, the one for a single value and the one for many.
    zqx2csv::editReal32(expected, 15, 5, value);
    expected[15] = ',';
    char actual[16];
    zqx2csv::editReal32F15_5WithComma(actual, value);
    // The message gives the bit pattern, since a NaN, a negative zero or a neighbour one bit away
    // cannot be told apart from its printed decimal value.
    ASSERT_EQ(std::string(actual, 16), std::string(expected, 16))
        << "bits " << std::hex << std::bit_cast<std::uint32_t>(value);
    ASSERT_EQ(std::string(fields.data() + 16 * i, 16), std::string(expected, 16))
        << "bits " << std::hex << std::bit_cast<std::uint32_t>(value) << " at " << std::dec << i;
  }
}

TEST_F(CsvRecordWriters, RecordsMatchTheGeneralLayoutForEveryCountOfValues) {
  std::mt19937_64 random(11);
  const RunEnd end = capture([&] {
    zqx2csv::openChannel(40, path("fast.csv"), OpenStatus::Unknown);
    zqx2csv::openChannel(41, path("general.csv"), OpenStatus::Unknown);
    zqx2csv::openChannel(42, path("fast-timed.csv"), OpenStatus::Unknown);
    zqx2csv::openChannel(43, path("general-timed.csv"), OpenStatus::Unknown);
    // A first record of another length, so that the data records do not begin at the start of a
    // block.
    for (int channel = 40; channel <= 43; ++channel) zqx2csv::writeRecord(channel, "header");
    // Rounds enough for the records to straddle several blocks.
    for (std::size_t round = 0; round < 1 + 3 * zqx2csv::FileBlockBytes / 50000; ++round)
    for (std::size_t count : {0u, 1u, 99u, 100u, 101u, 199u, 200u, 201u, 399u, 400u, 450u, 1000u, 7u}) {
      std::vector<float> values = randomValues(random, count);
      // From index 100 on, the special values open the second record of the timed layout and lie
      // in the middle of the first dated one.
      if (count == 450) std::copy(SpecialValues.begin(), SpecialValues.end(), values.begin() + 100);
      // Dates and times as the run gives them, and texts of other lengths.
      const std::string date = count % 2 == 0 ? "01/15/2013" : "1/5/13";
      // Texts that miss the field widths on both sides: "1/5/13" has 6 characters for A10, and
      // "12:30:00.5" has 10 for A8.
      const std::string clock = count % 3 == 0 ? "12:30:00" : "12:30:00.5";
      zqx2csv::writeDatedValuesRecord(40, date, clock, values);
      writeDatedThroughLayout(41, date, clock, values);
      // Odd counts give times of at least 1.0e12 in size, negative and with five decimals, which
      // do not fit the 15 characters. The time field is thus compared in its overflow form too.
      const double time = count % 2 == 0 ? static_cast<double>(count) / 24.0 : -1.0e12 * static_cast<double>(count);
      zqx2csv::writeTimedValuesRecord(42, time, values);
      writeTimedThroughLayout(43, time, values);
    }
    zqx2csv::stopRun();
  });
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(end.standardError, "");
  EXPECT_EQ(content("fast.csv"), content("general.csv"));
  EXPECT_EQ(content("fast-timed.csv"), content("general-timed.csv"));
  // One round writes 3157 values of 16 bytes, which is 50512 bytes. The number of rounds exceeds 3
  // * FileBlockBytes / 50000, so together they pass three blocks whatever the block size is.
  EXPECT_GT(content("fast.csv").size(), 3 * zqx2csv::FileBlockBytes);  // records straddle several blocks
}

// The console and an unconnected unit have no file block to edit the fields into. The records must
// still come out in the same layout, and the missing connection must be reported as for any other
// WRITE.
TEST_F(CsvRecordWriters, ChannelsThatAreNotFilesGoThroughTheGeneralWrite) {
  const std::vector<float> values = {1.5f, -2.25f};
  useConsole("");
  zqx2csv::writeDatedValuesRecord(zqx2csv::ConsoleOutputChannel, "01/15/2013", "12:30:00", values);
  zqx2csv::writeTimedValuesRecord(zqx2csv::ConsoleOutputChannel, 0.5, values);
  EXPECT_EQ(consoleOutput(),
            "01/15/2013 12:30:00,        1.50000,       -2.25000,\r\n"
            "        0.50000,        1.50000,       -2.25000,\r\n");

  const RunEnd unconnected = capture([&] { zqx2csv::writeDatedValuesRecord(77, "d", "t", values); });
  EXPECT_EQ(unconnected.exitStatus, 255);
  EXPECT_EQ(unconnected.standardError, runtimeErrorReport("Unit not connected", "WRITE(UNIT=77,..."));
}

// A disk that fills after `room` bytes of the file named full.csv.
struct DiskFill {
  std::size_t room = 0;
  std::size_t written = 0;
  int fd = -1;
};
// A global because the replaced system calls are plain functions with nowhere to carry state.
DiskFill diskFill;

int openNotingFullFile(const char* name, unsigned flags) {
  const int fd = platform::defaultSystemCalls().open(name, flags);
  if (std::string_view(name).ends_with("full.csv")) diskFill.fd = fd;
  return fd;
}

// The write that reaches the limit is shortened and succeeds, and the next one fails with ENOSPC.
// Other files are not limited, so the report itself can still be written.
platform::ByteCount writeUntilFull(int fd, const void* data, std::size_t size) {
  if (fd == diskFill.fd) {
    const std::size_t room = diskFill.room - diskFill.written;
    if (room == 0) {
      errno = ENOSPC;
      return -1;
    }
    size = std::min(size, room);
    diskFill.written += size;
  }
  return platform::defaultSystemCalls().write(fd, data, size);
}

TEST_F(CsvRecordWriters, AFillingDiskEndsTheRunAsTheGeneralWriteDoes) {
  std::mt19937_64 random(5);
  const std::vector<float> values = randomValues(random, 450);
  // Each run sends more than 86000 bytes, 12 writes of 450 values at 16 bytes each, so the disk
  // fills at every one of these sizes, from no room at all to several records.
  for (std::size_t room : {std::size_t{0}, std::size_t{5000}, std::size_t{8192}, std::size_t{20001}}) {
    RunEnd ends[2];
    std::string files[2];
    for (int general = 0; general < 2; ++general) {
      zqx2csv::resetChannelsForTesting(0, 1);
      std::filesystem::remove(dir_ / "full.csv");
      // Sets the room and also puts the written count and the descriptor back, so that the second
      // pass meets the same disk as the first.
      diskFill = DiskFill{room};
      platform::SystemCalls calls = platform::defaultSystemCalls();
      calls.open = openNotingFullFile;
      calls.write = writeUntilFull;
      platform::setSystemCalls(calls);
      ends[general] = capture([&] {
        zqx2csv::openChannel(20, path("full.csv"), OpenStatus::Unknown);
        zqx2csv::writeRecord(20, "header");
        for (int record = 0; record < 6; ++record) {
          // Pass 0 uses the fast writers and pass 1 the general layout, with the same records in
          // the same order, so their files and reports can be compared byte for byte.
          if (general == 1) {
            writeDatedThroughLayout(20, "01/15/2013", "12:30:00", values);
            writeTimedThroughLayout(20, 1.25, values);
          } else {
            zqx2csv::writeDatedValuesRecord(20, "01/15/2013", "12:30:00", values);
            zqx2csv::writeTimedValuesRecord(20, 1.25, values);
          }
        }
        zqx2csv::stopRun();
      });
      files[general] = content("full.csv");
    }
    SCOPED_TRACE("room " + std::to_string(room));
    EXPECT_EQ(ends[0].exitStatus, 255);
    EXPECT_EQ(ends[0].exitStatus, ends[1].exitStatus);
    EXPECT_EQ(ends[0].standardError, ends[1].standardError);
    EXPECT_EQ(files[0], files[1]);
    // The file is cut back to its last whole record, within the room there was.
    EXPECT_LE(files[0].size(), room);
    // Together with the check above, this places the end of the file less than one record's length
    // below the room: the cut back removes the broken record and no whole one before it.
    EXPECT_GT(files[0].size() + 3300, room);  // no record here is longer than 3300 bytes
    EXPECT_TRUE(files[0].empty() || files[0].ends_with("\r\n"));
  }
}

TEST_F(CsvRecordWriters, RecordsAllocateNothingOnceTheChannelIsOpen) {
  std::mt19937_64 random(3);
  const std::vector<float> values = randomValues(random, 450);
  const RunEnd end = capture([&] {
    zqx2csv::openChannel(40, path("out.csv"), OpenStatus::Unknown);
    // The first records of each kind may set up the channel's buffers.
    zqx2csv::writeDatedValuesRecord(40, "01/15/2013", "12:30:00", values);
    zqx2csv::writeTimedValuesRecord(40, 1.25, values);
    // This first write also parses the dated layout, which would otherwise allocate inside the
    // measured loop.
    writeDatedThroughLayout(40, "01/15/2013", "12:30:00", values);
    allocations = 0;
    countingAllocations = true;
    // The loop sends at least 432000 bytes, 60 writes of 450 values, so the buffers are filled
    // again and again while the allocations are counted.
    for (int record = 0; record < 20; ++record) {
      zqx2csv::writeDatedValuesRecord(40, "01/15/2013", "12:30:00", values);
      zqx2csv::writeTimedValuesRecord(40, 1.25, values);
      writeDatedThroughLayout(40, "01/15/2013", "12:30:00", values);
    }
    // Switched off before stopRun, because ending the run may allocate and is not part of what is
    // measured.
    countingAllocations = false;
    zqx2csv::stopRun();
  });
  // If a write in the loop had ended the run, the line inside the lambda would have been skipped,
  // so the flag is cleared here as well.
  countingAllocations = false;
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(allocations, 0u);
}

}  // namespace
}  // namespace zqxtest
