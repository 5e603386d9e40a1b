// SPDX-License-Identifier: MIT
// netCDF import of files made by others: the time variable's rules, packed
// values, calendars before 1582, kept segment numbers, and memory that does
// not grow with the declared sizes. Files are made from CDL with ncgen.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/model-fixture.h"
#include "netcdf-fixture.h"
#include "support/run-program.h"
#include "zqxread/model-file.h"
#include "zqxread/model-writer.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

// Opens the CDL text and leaves its variables section open: each test adds declarations, "data:",
// the values and the closing brace. As time is unlimited, the number of values given decides the
// number of steps.
const std::string Dimensions = "netcdf in {\ndimensions:\n  time = UNLIMITED ;\n  s = 2 ;\n  nv = 2 ;\nvariables:\n";
const std::string Values = "  float v(time, s) ;\n";

// One rule broken by one time variable. The two pieces of CDL go around the shared declaration of
// v, and v needs two values for each step: three times go with six values.
struct RefusedTime {
  const char* name;
  std::string variables;  // the time variable's declaration
  std::string data;       // the data section
  std::string message;    // after "zqx import: in.nc: "
};

// A refused import must exit with 1, print exactly one message and leave no output behind.
TEST(ZqxNetcdfImport, ATimeVariableThatBreaksARuleIsRefusedByName) {
  REQUIRE_NETCDF();
  REQUIRE_PROGRAM("/usr/bin/ncgen");
  const std::string units = "    time:units = \"days since 2000-01-01\" ;\n";
  // In CDL "_" stands for the fill value. With the fill value -1 the times are 0, 1, -1, which
  // also run backwards, yet the message must be the one about the unwritten time. NaN compares
  // neither less nor greater, so a test of the order alone would let it pass. The date 1582-10-10
  // lies in the gap between 1582-10-04 and 1582-10-15, where the standard calendar changes from
  // Julian to Gregorian.
  const RefusedTime cases[] = {
      {"scalar", "  double time ;\n" + units, "  time = 1 ;\n  v = 1, 2 ;\n",
       "the variable 'time' must give one time per step, over (time) alone; it is over ()"},
      {"over the segments", "  double time(s) ;\n" + units, "  time = 1, 2 ;\n  v = 1, 2 ;\n",
       "the variable 'time' must give one time per step, over (time) alone; it is over (s)"},
      {"with bounds", "  double time(time, nv) ;\n" + units, "  time = 1, 2 ;\n  v = 1, 2 ;\n",
       "the variable 'time' must give one time per step, over (time) alone; it is over (time, nv)"},
      {"text", "  char time(time) ;\n" + units, "  time = \"a\" ;\n  v = 1, 2 ;\n",
       "the times in 'time' are char, not numbers"},
      {"unwritten", "  double time(time) ;\n" + units, "  time = 0, _ ;\n  v = 1, 2, 3, 4 ;\n",
       "the time of step 2 is not written: 'time' holds its fill value 9.969209968386869e+36 there"},
      {"own fill value", "  double time(time) ;\n" + units + "    time:_FillValue = -1. ;\n",
       "  time = 0, 1, _ ;\n  v = 1, 2, 3, 4, 5, 6 ;\n",
       "the time of step 3 is not written: 'time' holds its fill value -1 there"},
      {"not finite", "  double time(time) ;\n" + units, "  time = 0, NaN ;\n  v = 1, 2, 3, 4 ;\n",
       "the time of step 2 is not a finite number"},
      {"backwards", "  double time(time) ;\n" + units, "  time = 0, 2, 1 ;\n  v = 1, 2, 3, 4, 5, 6 ;\n",
       "the time of step 3 (1) is before that of step 2: steps must come in time order"},
      {"no such date", "  double time(time) ;\n    time:units = \"days since 1582-10-10\" ;\n",
       "  time = 0 ;\n  v = 1, 2 ;\n",
       "the date of the time units 'days since 1582-10-10' is not a date of the standard calendar"},
  };
  for (const RefusedTime& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(makeNetcdf(dir, "in", Dimensions + c.variables + Values + "data:\n" + c.data + "}\n"));
    const ProgramResult result = runZqx(dir, {"import", "in.nc", "-o", "out.zqx"});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "zqx import: in.nc: " + c.message + "\n");
    EXPECT_FALSE(fs::exists(dir / "out.zqx"));
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      // Searches for the output name with a dot in front, so that a leftover temporary file built
      // from that name is found; out.zqx itself does not match.
      EXPECT_EQ(entry.path().filename().string().find(".out.zqx"), std::string::npos) << "left behind: " << entry.path();
    }
  }
}

// CF packing: whole numbers with scale_factor and add_offset, their fill
// values (declared, or the type's default) becoming NaN.
TEST(ZqxNetcdfImport, PackedWholeNumbersAreUnpackedAndTheirFillValuesBecomeNaN) {
  REQUIRE_NETCDF();
  REQUIRE_PROGRAM("/usr/bin/ncgen");
  struct Case {
    const char* type;
    std::string attributes;
    std::vector<std::string> raw;  // two steps of two segments; "_" unwritten
    double scale, offset;
    std::vector<double> unpacked;  // the raw values as numbers; NaN where the value is missing
  };
  const double nan = std::nan("");
  // A value is raw * scale + offset: the short 32000 becomes 32000 * 0.01 + 20 = 340. A byte of
  // -128 is a real value, because the default fill value that "_" writes is -127. With _Unsigned
  // the byte -1 counts as 255 and unpacks to 510. A missing_value is compared with the raw number:
  // 7 is missing, 8 becomes 8.25.
  const Case cases[] = {
      {"short", "    p:scale_factor = 0.01 ;\n    p:add_offset = 20. ;\n    p:_FillValue = -32767s ;\n",
       {"-1234", "-32767", "0", "32000"}, 0.01, 20.0, {-1234, nan, 0, 32000}},
      {"byte", "    p:scale_factor = 0.5f ;\n", {"-128", "127", "_", "3"}, 0.5, 0.0, {-128, 127, nan, 3}},
      {"byte", "    p:scale_factor = 2. ;\n    p:_Unsigned = \"true\" ;\n    p:_FillValue = 0b ;\n",
       {"-1", "1", "0", "-128"}, 2.0, 0.0, {255, 1, nan, 128}},
      {"int", "    p:add_offset = 0.25 ;\n    p:missing_value = 7 ;\n", {"7", "8", "-9", "1000000"}, 1.0, 0.25,
       {nan, 8, -9, 1000000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + c.attributes);
    TempDir dir;
    std::string data;
    // Joins the raw values for the CDL data section, with no separator before the first.
    for (const std::string& raw : c.raw) data += (data.empty() ? "" : ", ") + raw;
    ASSERT_TRUE(makeNetcdf(dir, "in",
                           Dimensions + "  double time(time) ;\n    time:units = \"days since 2000-01-01\" ;\n  " +
                               c.type + " p(time, s) ;\n" + c.attributes + "data:\n  time = 0, 1 ;\n  p = " + data +
                               " ;\n}\n"));
    const ProgramResult result = runZqx(dir, {"import", "in.nc", "-o", "out.zqx"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // Unpacking is ordinary work, so the import must not print any message about it.
    EXPECT_EQ(result.err, "");
    const zqx::ModelFile file(dir / "out.zqx");
    ASSERT_EQ(file.variableCount(), 1);
    ASSERT_EQ(file.stepCount(), 2);
    for (std::size_t i = 0; i < 4; ++i) {
      // In netCDF the last dimension varies fastest, so i runs over the segments first: i = 2 is
      // segment 1 of step 2. Variables, segments and steps are counted from 1.
      const float got = file.value(1, static_cast<std::int32_t>(i % 2 + 1), static_cast<std::int32_t>(i / 2 + 1));
      // NaN is not equal to itself, so an equality check would fail even where the import is
      // right.
      if (std::isnan(c.unpacked[i])) {
        EXPECT_TRUE(std::isnan(got)) << i << ": " << got;
      } else {
        // The expected value is computed in double and rounded to float once. The comparison is
        // exact, so an import that calculates in float could differ in the last bit.
        EXPECT_EQ(got, static_cast<float>(c.unpacked[i] * c.scale + c.offset)) << i;
      }
    }
  }
}

// Every value a missing_value list holds becomes NaN, in float, double and
// packed variables; an attribute that cannot be applied as it stands skips its
// variable with a message naming the attribute, instead of importing wrong values.
TEST(ZqxNetcdfImport, EveryListedMissingValueIsNaNAndAWrongAttributeIsNamed) {
  REQUIRE_NETCDF();
  REQUIRE_PROGRAM("/usr/bin/ncgen");
  const double nan = std::nan("");
  struct Case {
    const char* type;
    std::string attributes;
    std::vector<double> expected;  // two steps of two segments of the raw values 1, 2, 3, 4
  };
  // A declared _FillValue adds to the missing_value list: in the double case 1 and 4 come from the
  // list and 3 from the fill value, which leaves 2. The short case shows that the list is compared
  // before unpacking: raw 4 unpacks to 2, a number in the list, and is still kept.
  const Case imported[] = {
      {"float", "    a:missing_value = 1.f, 2.f ;\n", {nan, nan, 3, 4}},
      {"double", "    a:missing_value = 1., 4. ;\n    a:_FillValue = 3. ;\n", {nan, 2, nan, nan}},
      {"short", "    a:scale_factor = 0.5 ;\n    a:missing_value = 2s, 3s ;\n", {0.5, nan, nan, 2}},
  };
  for (const Case& c : imported) {
    SCOPED_TRACE(std::string(c.type) + c.attributes);
    TempDir dir;
    ASSERT_TRUE(makeNetcdf(dir, "in",
                           Dimensions + "  double time(time) ;\n    time:units = \"days since 2000-01-01\" ;\n  " +
                               c.type + " a(time, s) ;\n" + c.attributes +
                               "data:\n  time = 0, 1 ;\n  a = 1, 2, 3, 4 ;\n}\n"));
    const ProgramResult result = runZqx(dir, {"import", "in.nc", "-o", "out.zqx"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const zqx::ModelFile file(dir / "out.zqx");
    for (std::size_t i = 0; i < 4; ++i) {
      // The same walk over the values as for the packed variables: segments first, then steps.
      const float got = file.value(1, static_cast<std::int32_t>(i % 2 + 1), static_cast<std::int32_t>(i / 2 + 1));
      if (std::isnan(c.expected[i])) {
        EXPECT_TRUE(std::isnan(got)) << i << ": " << got;
      } else {
        EXPECT_EQ(got, static_cast<float>(c.expected[i])) << i;
      }
    }
  }

  // Each attribute is put on 'a', while 'b' is declared without any, to show that one bad variable
  // does not stop the others.
  const std::pair<std::string, std::string> skipped[] = {
      {"    a:scale_factor = \"2\" ;\n", "skipped 'a': its attribute scale_factor is text, not a number"},
      {"    a:add_offset = \"1\" ;\n", "skipped 'a': its attribute add_offset is text, not a number"},
      {"    a:missing_value = \"-999\" ;\n", "skipped 'a': its attribute missing_value is text, not a number"},
      {"    a:scale_factor = 1., 2. ;\n", "skipped 'a': its attribute scale_factor holds 2 values, not one"},
  };
  for (const auto& [attributes, message] : skipped) {
    SCOPED_TRACE(attributes);
    TempDir dir;
    ASSERT_TRUE(makeNetcdf(dir, "in",
                           Dimensions + "  double time(time) ;\n    time:units = \"days since 2000-01-01\" ;\n"
                                        "  float a(time, s) ;\n" + attributes + "  float b(time, s) ;\n"
                                        "data:\n  time = 0, 1 ;\n  a = 1, 2, 3, 4 ;\n  b = 5, 6, 7, 8 ;\n}\n"));
    const ProgramResult result = runZqx(dir, {"import", "in.nc", "-o", "out.zqx"});
    // Skipping a variable is no failure: the import still exits with 0, and the message is the
    // sign of it.
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "zqx import: " + message + "\n");
    const zqx::ModelFile file(dir / "out.zqx");
    // With 'a' skipped, 'b' moves up to be variable 1 and no empty place is kept for 'a'.
    ASSERT_EQ(file.variableCount(), 1);
    // The model file returns names padded with blanks to 30 characters, here one letter and 29
    // blanks.
    EXPECT_EQ(file.variableName(1), "b" + std::string(29, ' '));
  }

  // A description as a netCDF-4 string is read; one that holds numbers is named and left out.
  const struct {
    std::string attributes;
    std::string description;
    std::string message;
  } described[] = {
      {"    string a:long_name = \"dissolved oxygen\" ;\n", "dissolved oxygen", ""},
      {"    a:long_name = 7 ;\n", "", "zqx import: the attribute long_name of 'a' is int, not text: it is left out\n"},
  };
  // Unlike a wrong scale_factor, a wrong long_name cannot change the values, so the variable is
  // imported and just its description stays blank.
  for (const auto& c : described) {
    SCOPED_TRACE(c.attributes);
    TempDir dir;
    ASSERT_TRUE(makeNetcdf(dir, "in",
                           Dimensions + "  double time(time) ;\n    time:units = \"days since 2000-01-01\" ;\n"
                                        "  float a(time, s) ;\n" + c.attributes +
                                        "data:\n  time = 0, 1 ;\n  a = 1, 2, 3, 4 ;\n}\n"));
    const ProgramResult result = runZqx(dir, {"import", "in.nc", "-o", "out.zqx"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, c.message);
    std::string expected = c.description;
    // Descriptions are padded to 30 characters as well: "dissolved oxygen" has 16 and gets 14
    // blanks, and a left-out one reads as 30 blanks.
    expected.resize(30, ' ');
    EXPECT_EQ(zqx::ModelFile(dir / "out.zqx").variableDescription(1), expected);
  }
}

// Days counted in the standard calendar are Julian before 1582-10-15: the
// same count names a date two days later in 1 AD than the proleptic Gregorian
// count does. Model times are proleptic Gregorian.
TEST(ZqxNetcdfImport, EarlyDatesAreConvertedFromTheirCalendar) {
  REQUIRE_NETCDF();
  REQUIRE_PROGRAM("/usr/bin/ncgen");
  struct Case {
    const char* units;
    const char* calendar;  // nullptr: no calendar attribute (the standard one)
    const char* time;
    const char* reference;
    // Days from the reference date, which is read as proleptic Gregorian whatever the calendar of
    // the file.
    double modelTime;
  };
  // The Julian day 0001-01-01 is 0000-12-30 in the model's calendar, hence -2 against the
  // reference 0001-01-01, and 730121 days up to 2000-01-01 where the proleptic count needs 730119.
  // One day after 1582-10-04 comes 1582-10-15. The date 1500-02-29 exists in the Julian calendar
  // alone; twelve hours before its noon is the model date 1500-03-10, 182553 days before
  // 2000-01-01. A julian calendar stays Julian after 1582 too, so its 2000-03-01 is 2000-03-14.
  const Case cases[] = {
      {"days since 0001-01-01", "standard", "730121", "2000-01-01", 0.0},
      {"days since 0001-01-01", "gregorian", "0", "0001-01-01", -2.0},
      {"days since 0001-01-01", nullptr, "0", "0001-01-01", -2.0},
      {"days since 0001-01-01", "proleptic_gregorian", "730119", "2000-01-01", 0.0},
      {"days since 0001-01-01", "julian", "0", "0001-01-01", -2.0},
      {"days since 1582-10-04", "standard", "1", "1582-10-15", 0.0},
      {"hours since 1500-02-29 12:00", "standard", "-12", "2000-01-01", -182553.0},
      {"days since 1582-10-15", "standard", "0", "1582-10-15", 0.0},
      {"days since 2000-03-01", "julian", "0", "2000-03-14", 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.units) + ", " + (c.calendar ? c.calendar : "no calendar"));
    TempDir dir;
    // A null calendar leaves the attribute out altogether, which must act like "standard".
    const std::string calendar = c.calendar ? std::string("    time:calendar = \"") + c.calendar + "\" ;\n" : "";
    ASSERT_TRUE(makeNetcdf(dir, "in",
                           Dimensions + "  double time(time) ;\n    time:units = \"" + c.units + "\" ;\n" + calendar +
                               Values + "data:\n  time = " + c.time + " ;\n  v = 1, 2 ;\n}\n"));
    // With -r the reference is fixed by the case, so the expected time shows the conversion of the
    // units' date by itself.
    const ProgramResult result = runZqx(dir, {"import", "in.nc", "-o", "out.zqx", "-r", c.reference});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(zqx::ModelFile(dir / "out.zqx").stepTime(1), c.modelTime);
  }
}

// Without -r, the reference date is the units' origin as a model date; the
// export labels its times proleptic Gregorian, so a second import reads them alike.
TEST(ZqxNetcdfImport, AnEarlyOriginBecomesItsModelDateAndSurvivesARoundTrip) {
  REQUIRE_NETCDF();
  REQUIRE_PROGRAM("/usr/bin/ncgen");
  TempDir dir;
  ASSERT_TRUE(makeNetcdf(dir, "in",
                         Dimensions + "  double time(time) ;\n    time:units = \"days since 0001-01-01\" ;\n"
                                      "    time:calendar = \"standard\" ;\n" +
                             Values + "data:\n  time = 0, 730121 ;\n  v = 1, 2, 3, 4 ;\n}\n"));
  ASSERT_EQ(runZqx(dir, {"import", "in.nc", "-o", "a.zqx"}).exitStatus, 0);
  const zqx::ModelFile a(dir / "a.zqx");
  // Two days before 0001-01-01 in the proleptic Gregorian calendar, which has a year 0.
  EXPECT_EQ(a.referenceDate(), (zqx::DateTime{0, 12, 30, 0, 0, 0}));
  EXPECT_EQ(a.stepTime(1), 0.0);
  // The origin carries the whole shift between the calendars, so the counts of days stay as they
  // are in the file.
  EXPECT_EQ(a.stepTime(2), 730121.0);
  ProgramResult result = runZqx(dir, {"export", "a.zqx", "--netcdf", "-o", "b.nc"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // Another reference date makes the second import convert the exported origin. The last step is
  // 2000-01-01 and must come out as 0, the first 730121 days earlier; a change of calendar on the
  // way would move both by two days.
  result = runZqx(dir, {"import", "b.nc", "-o", "b.zqx", "-r", "2000-01-01"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const zqx::ModelFile b(dir / "b.zqx");
  EXPECT_EQ(b.stepTime(1), -730121.0);
  EXPECT_EQ(b.stepTime(2), 0.0);
}

// The selection 3-50,70 puts 49 segments in the netCDF file. The import rebuilds columns 1 to 70
// from their numbers and fills the 21 gaps with NaN.
TEST(ZqxNetcdfImport, ExportedSegmentNumbersAreKeptWithNaNColumnsForTheMissingOnes) {
  REQUIRE_NETCDF();
  TempDir dir;
  writeFixture(dir / "m.zqx", 80, 2, 3);
  ASSERT_EQ(runZqx(dir, {"export", "m.zqx", "--netcdf", "-o", "a.nc", "--segments", "3-50,70"}).exitStatus, 0);
  const ProgramResult result = runZqx(dir, {"import", "a.nc", "-o", "b.zqx"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "zqx import: segments 1-2, 51-69 are not in a.nc: their values are NaN\n");
  const zqx::ModelFile b(dir / "b.zqx");
  // The highest number in the file sets the count. Segments 71 to 80 of the first model are not in
  // it, so the result ends at 70 and the message does not mention them.
  ASSERT_EQ(b.segmentCount(), 70);
  for (std::int32_t t = 1; t <= 3; ++t) {
    for (std::int32_t v = 1; v <= 2; ++v) {
      for (std::int32_t s = 1; s <= 70; ++s) {
        // Must match the --segments text of the export above and the gaps named in the message.
        const bool present = (s >= 3 && s <= 50) || s == 70;
        if (present) {
          // Exact equality: values pass through export and import without any rounding.
          EXPECT_EQ(b.value(v, s, t), fixtureValue(v, s, t)) << v << " " << s << " " << t;
        } else {
          EXPECT_TRUE(std::isnan(b.value(v, s, t))) << v << " " << s << " " << t;
        }
      }
    }
  }
}

TEST(ZqxNetcdfImport, SegmentNumbersThatCannotBeKeptAreRenumberedWithAMessage) {
  REQUIRE_NETCDF();
  REQUIRE_PROGRAM("/usr/bin/ncgen");
  struct Case {
    const char* declaration;
    const char* numbers;
    std::string message;  // empty: nothing to say
  };
  // The numbers must be whole, start no lower than 1 and increase: "3, 2, 9" falls, 2.5 is not
  // whole and 0 is too low. The last row keeps these rules, but NaN columns up to 2000000000 would
  // exceed the limit of 268435456 values in a step, so it is renumbered as well.
  const Case cases[] = {
      {"int segment(segment)", "1, 2, 3", ""},
      {"int segment(segment)", "3, 2, 9",
       "zqx import: 'segment' does not hold increasing whole numbers from 1: the segments are numbered 1 to 3 in "
       "its order\n"},
      {"float segment(segment)", "1, 2.5, 9",
       "zqx import: 'segment' does not hold increasing whole numbers from 1: the segments are numbered 1 to 3 in "
       "its order\n"},
      {"int segment(segment)", "0, 1, 2",
       "zqx import: 'segment' does not hold increasing whole numbers from 1: the segments are numbered 1 to 3 in "
       "its order\n"},
      {"int segment(segment)", "1, 2, 2000000000",
       "zqx import: 'segment' reaches 2000000000: a step with NaN columns up to it would hold more than 268435456 "
       "values: the segments are numbered 1 to 3 in its order\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.declaration) + " = " + c.numbers);
    TempDir dir;
    // The shared beginning is not used here, since the numbers must be in a variable with the name
    // of its dimension, "segment".
    ASSERT_TRUE(makeNetcdf(dir, "in",
                           std::string("netcdf in {\ndimensions:\n  time = UNLIMITED ;\n  segment = 3 ;\nvariables:\n") +
                               "  double time(time) ;\n    time:units = \"days since 2000-01-01\" ;\n  " +
                               c.declaration + " ;\n  float v(time, segment) ;\ndata:\n  time = 0 ;\n  segment = " +
                               c.numbers + " ;\n  v = 1, 2, 3 ;\n}\n"));
    const ProgramResult result = runZqx(dir, {"import", "in.nc", "-o", "out.zqx"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, c.message);
    const zqx::ModelFile file(dir / "out.zqx");
    // Whether the numbers were kept or replaced, each case ends with three segments, and the third
    // still holds the third value.
    ASSERT_EQ(file.segmentCount(), 3);
    EXPECT_EQ(file.value(1, 3, 1), 3.0f);
  }
}

// The tool under an address-space limit: what the declared sizes would take
// if they were read whole fails, a bounded import goes through. The
// sanitizers reserve far more address space than any limit set here.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool AddressSpaceLimited = false;
#else
// Consulted by the tests below: the one on classic headers then runs the tool without a limit, the
// one on memory is skipped.
constexpr bool AddressSpaceLimited = true;
#endif

// Runs the import in a shell that first lowers its own limit, so the test process itself stays
// unlimited. ulimit -v counts in kilobytes: 200 megabytes are 204800. The words after the script
// arrive as $0 and $1, quoted, so a path with blanks stays one word. exec puts the tool in the
// place of the shell, and its exit status is the one returned; if the limit cannot be set, &&
// keeps the tool from starting.
ProgramResult importWithin(const TempDir& dir, int megabytes, const std::string& input) {
  return runProgram("/bin/sh",
                    {"-c", "ulimit -v " + std::to_string(megabytes * 1024) + " && exec \"$0\" import \"$1\" -o out.zqx",
                     ZQX_TOOL_EXE, input},
                    dir.path(), "", 300);
}

// A classic-format header whose counts promise more than its file holds: the
// library would size its tables from them (and, under a memory limit, crash
// when refused); the import names the count instead.
TEST(ZqxNetcdfImport, AClassicHeaderDeclaringMoreThanItsFileHoldsIsRefused) {
  REQUIRE_NETCDF();
  // Four bytes with the highest first, the order of the classic format on every machine: 0x0B
  // becomes 00 00 00 0B.
  const auto word = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  // A list that is not there: a zero tag and a zero count. It fills the places of the lists that a
  // case leaves empty.
  const std::string absent = word(0) + word(0);
  // The four magic bytes of the classic format and a record count of zero, the same for each case.
  const std::string start = std::string("CDF\x01", 4) + word(0);
  const struct {
    const char* what;
    // The whole file, made by hand because a proper writer would not produce such counts. The
    // lists follow in the order dimensions, attributes, variables, with the tags 0x0A, 0x0C and
    // 0x0B. The count 0x04000005 is the 67108869 that the message must name. Texts with zero bytes
    // are given with their length, as a plain C string would end at the first zero.
    std::string bytes;
    const char* named;
    // Whether the message must also compare the count with the size of the file. The long name and
    // the cut header are refused for other reasons and turn it off.
    bool beyondTheFile = true;
  } cases[] = {
      {"variables", start + absent + absent + word(0x0B) + word(0x04000005) + word(0), "67108869 variables"},
      {"a name's length", start + word(0x0A) + word(1) + word(0x7FFFFFF0) + "abcd", "characters in a name"},
      {"attribute values",
       start + absent + word(0x0C) + word(1) + word(1) + std::string("a\0\0\0", 4) + word(5) + word(0x40000000),
       "1073741824 attribute values"},
      // A name longer than the library's buffer for it.
      {"a long dimension name", start + word(0x0A) + word(1) + word(300) + std::string(300, 'd') + word(2) + absent + absent,
       "a name of 300 bytes, more than the 256 a netCDF name may have", false},
      {"a cut header", start + word(0x0A) + std::string("\0t", 2), "the file ends inside its header", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir / "in.nc", c.bytes);
    // The limit of 1000 megabytes makes tables sized from these counts fail; where limits cannot
    // be used, the refusal and its message are still checked.
    const ProgramResult result = AddressSpaceLimited ? importWithin(dir, 1000, "in.nc")
                                                     : runProgram(ZQX_TOOL_EXE, {"import", "in.nc", "-o", "out.zqx"},
                                                                  dir.path());
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    // Part of the message is enough here, as the text around the count is not fixed by this test.
    EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
    if (c.beyondTheFile) {
      EXPECT_NE(result.err.find("more than the file's"), std::string::npos) << result.err;
    }
    EXPECT_FALSE(fs::exists(dir / "out.zqx"));
  }
}

TEST(ZqxNetcdfImport, MemoryStaysBoundedWhateverTheDeclaredSizes) {
  REQUIRE_NETCDF();
  REQUIRE_PROGRAM("/usr/bin/ncgen");
  if (!AddressSpaceLimited) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  {
    SCOPED_TRACE("500 M stations, no steps: a few kilobytes of file");
    TempDir dir;
    // One step would hold 500000000 floats, about 2 GB or ten times the limit used below, so a
    // buffer for a whole step cannot be allocated even though there is no step to read.
    ASSERT_TRUE(makeNetcdf(dir, "in",
                           "netcdf in {\ndimensions:\n  time = UNLIMITED ;\n  station = 500000000 ;\nvariables:\n"
                           "  double time(time) ;\n    time:units = \"days since 2000-01-01\" ;\n"
                           "  float v(time, station) ;\ndata:\n}\n",
                           "64-bit offset"));
    // Makes sure that the sizes are just declared: with any values written the file would be far
    // larger.
    EXPECT_LT(fs::file_size(dir / "in.nc"), 10000u);
    const ProgramResult result = importWithin(dir, 200, "in.nc");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const zqx::ModelFile file(dir / "out.zqx");
    // The declared count is kept in the model although no step follows.
    EXPECT_EQ(file.segmentCount(), 500000000);
    EXPECT_EQ(file.stepCount(), 0);
  }
  {
    SCOPED_TRACE("20 000 steps, one step per chunk");
    // Each step is a chunk of its own in both variables, which makes 40000 chunks; memory kept for
    // each chunk or step would add up over the run.
    constexpr int Steps = 20000;
    TempDir dir;
    std::string times, values;
    times.reserve(Steps * 8);
    values.reserve(Steps * 12);
    for (int t = 0; t < Steps; ++t) {
      times += (t ? ", " : "") + std::to_string(t);
      // Each step holds t, -t and 0.5, so a value tells its step and its station: a mix-up of
      // steps or columns shows in the check of the last step.
      values += (t ? ", " : "") + std::to_string(t) + ", " + std::to_string(-t) + ", 0.5";
    }
    ASSERT_TRUE(makeNetcdf(dir, "in",
                           "netcdf in {\ndimensions:\n  time = UNLIMITED ;\n  station = 3 ;\nvariables:\n"
                           "  double time(time) ;\n    time:units = \"hours since 2000-01-01\" ;\n"
                           "    time:_ChunkSizes = 1 ;\n"
                           "  float v(time, station) ;\n    v:_ChunkSizes = 1, 3 ;\ndata:\n  time = " +
                               times + " ;\n  v = " + values + " ;\n}\n"));
    const ProgramResult result = importWithin(dir, 200, "in.nc");
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const zqx::ModelFile file(dir / "out.zqx");
    ASSERT_EQ(file.stepCount(), Steps);
    // The file counts hours and the model days: the last time is 19999 / 24, compared exactly.
    EXPECT_EQ(file.stepTime(Steps), (Steps - 1) / 24.0);
    // Station 2 of the last step holds -19999, which shows that the import read through to the end
    // and did not stop at the limit.
    EXPECT_EQ(file.value(1, 2, Steps), static_cast<float>(-(Steps - 1)));
  }
}

}  // namespace
