// SPDX-License-Identifier: MIT
// zqx export --netcdf and netCDF import, checked with clients we did not
// write: ncdump, ncgen and xarray. Skipped when zqx was built without netCDF
// or the client is not installed.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/model-fixture.h"
#include "netcdf-fixture.h"
#include "model/step-calendar.h"
#include "support/run-program.h"
#include "zqxread/model-file.h"
#include "zqxread/model-writer.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

// Values whose bits a conversion could change: NaNs of both signs and with a
// payload, infinities, -0, the smallest subnormal and the largest float.
const std::vector<std::uint32_t> SpecialBits = {0x7FC00000u, 0xFFC00000u, 0x7FC12345u, 0x7F800000u, 0xFF800000u,
                                                0x80000000u, 0x00000001u, 0x7F7FFFFFu, 0x3DCCCCCDu};

// 3 segments, 3 variables with names that netCDF does not allow as they are, 3 steps.
void writeSpecialModel(const fs::path& path) {
  // The writer takes the segment count, then the variable count. The clock part 04:05:06 of the
  // reference date is there on purpose: the exported time units start at 00:00:00 of that day, yet
  // the round trip must give the full date back.
  zqx::ModelWriter writer(path, 3, 3);
  writer.setReferenceDate({2001, 2, 3, 4, 5, 6});
  // Replacing the blank turns "A B" into "A_B", the name the second variable already has, so the
  // export must tell them apart: the ncdump test expects A_B and A_B_2. The third name gets a
  // leading letter as well and becomes v1st__mg_L_.
  writer.setVariable(1, "A B", "first, with a blank");
  writer.setVariable(2, "A_B", "");
  writer.setVariable(3, "1st (mg/L)", "starts with a digit");
  // The start and end times lie outside the step times, which are about 0.3, 0.4 and 0.5. An
  // import that took them from the first and last step would give other values and fail the round
  // trip.
  writer.setStartTime(0.25);
  writer.setEndTime(99.0);
  std::vector<float> values(9);
  for (std::int32_t t = 0; t < 3; ++t) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      // Nine values and nine patterns: each step holds each pattern once, moved along by one place
      // per step. The first value is 0x7FC00000 in the first step and 0xFFC00000 in the second, so
      // a step written in another's place shows up.
      values[i] = std::bit_cast<float>(SpecialBits[(i + static_cast<std::size_t>(t)) % SpecialBits.size()]);
    }
    writer.appendStep(0.1 * (t + 1) + 0.2, values);
  }
  writer.close();
}

TEST(ZqxNetcdf, ExportThenImportKeepsEveryBitInEachFormat) {
  REQUIRE_NETCDF();
  // The empty list exports with the default format. It has no first element, which is why the
  // trace below tests for it before it reads format[0].
  const std::vector<std::vector<std::string>> formats = {{}, {"--classic"}, {"--deflate", "4"}};
  for (const std::vector<std::string>& format : formats) {
    SCOPED_TRACE(format.empty() ? "netCDF-4" : format[0]);
    // A new directory for each format, so that an a.nc or b.zqx left by the format before cannot
    // satisfy the checks.
    TempDir dir;
    writeSpecialModel(dir / "a.zqx");
    std::vector<std::string> arguments = {"export", "a.zqx", "--netcdf", "-o", "a.nc"};
    arguments.insert(arguments.end(), format.begin(), format.end());
    ProgramResult result = runZqx(dir, arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    result = runZqx(dir, {"import", "a.nc", "-o", "b.zqx"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // The import reports on standard error what it skips or renumbers. Nothing there means that
    // all three variables and the segment numbers were taken over as they are.
    EXPECT_EQ(result.err, "");

    const zqx::ModelFile a(dir / "a.zqx");
    const zqx::ModelFile b(dir / "b.zqx");
    EXPECT_EQ(b.referenceDate(), a.referenceDate());
    EXPECT_EQ(b.segmentCount(), 3);
    // These counts are fatal checks because the loops below read variables and steps 1 to 3 of
    // both files.
    ASSERT_EQ(b.variableCount(), 3);
    ASSERT_EQ(b.stepCount(), 3);
    EXPECT_EQ(bitsOf(b.startTime()), bitsOf(a.startTime()));
    EXPECT_EQ(bitsOf(b.endTime()), bitsOf(a.endTime()));
    for (std::int32_t v = 1; v <= 3; ++v) {
      // The original names must return, blanks and brackets included, not the changed names that
      // the netCDF variables carry.
      EXPECT_EQ(b.variableName(v).view(), a.variableName(v).view());
      EXPECT_EQ(b.variableDescription(v).view(), a.variableDescription(v).view());
    }
    for (std::int32_t t = 1; t <= 3; ++t) {
      EXPECT_EQ(bitsOf(b.stepTime(t)), bitsOf(a.stepTime(t)));
      for (std::int32_t v = 1; v <= 3; ++v) {
        // The bits are compared, not the numbers: a NaN is unequal even to itself, and -0 equals
        // 0, so == would fail on right values and pass a lost sign.
        for (std::int32_t s = 1; s <= 3; ++s) EXPECT_EQ(bitsOf(b.value(v, s, t)), bitsOf(a.value(v, s, t)));
      }
    }
  }
}

TEST(ZqxNetcdf, NcdumpShowsTheCfStructure) {
  REQUIRE_NETCDF();
  REQUIRE_PROGRAM("/usr/bin/ncdump");
  TempDir dir;
  writeSpecialModel(dir / "a.zqx");
  // Two of the three segments are exported, so the dump shows a segment dimension of length 2,
  // while the source attribute still gives the 3 segments of the ZQX file.
  ASSERT_EQ(runZqx(dir, {"export", "a.zqx", "--netcdf", "-o", "a.nc", "--segments", "2-3"}).exitStatus, 0);
  const ProgramResult dump = runProgram("/usr/bin/ncdump", {"-h", "a.nc"}, dir.path());
  ASSERT_EQ(dump.exitStatus, 0) << dump.err;
  // Each entry is searched for on its own, with the tabs and line ends that ncdump prints. The
  // order of the entries is therefore not checked, but a change in the spelling or type of one is.
  for (const char* line : {
           "\ttime = UNLIMITED ; // (3 currently)\n",
           "\tsegment = 2 ;\n",
           "\tdouble time(time) ;\n",
           "\t\ttime:standard_name = \"time\" ;\n",
           "\t\ttime:units = \"days since 2001-02-03 00:00:00\" ;\n",
           "\t\ttime:calendar = \"proleptic_gregorian\" ;\n",
           "\tint segment(segment) ;\n",
           "\tfloat A_B(time, segment) ;\n",
           "\t\tA_B:long_name = \"first, with a blank\" ;\n",
           "\t\tA_B:zqx_name = \"A B\" ;\n",
           "\t\tA_B:zqx_index = 1 ;\n",
           "\tfloat A_B_2(time, segment) ;\n",
           "\tfloat v1st__mg_L_(time, segment) ;\n",
           "\t\t:Conventions = \"CF-1.8\" ;\n",
           "\t\t:title = \"ZQX model output a.zqx\" ;\n",
           "\t\t:source = \"ZQX file a.zqx: 3 segments, 3 variables, 3 steps\" ;\n",
       }) {
    EXPECT_NE(dump.out.find(line), std::string::npos) << line << "\nnot in\n" << dump.out;
  }
  // Only the presence of the history attribute is checked, not its text.
  EXPECT_NE(dump.out.find(":history = \""), std::string::npos);
  // The header gives only the length of the segment dimension. This second dump prints the
  // coordinate's data, which must be the original numbers 2 and 3, not 1 and 2.
  const ProgramResult data = runProgram("/usr/bin/ncdump", {"-v", "segment", "a.nc"}, dir.path());
  EXPECT_NE(data.out.find(" segment = 2, 3 ;"), std::string::npos) << data.out;
}

// The dates that zqx2csv writes in its CSV files for a step time.
std::string csvDate(double time, const zqx::DateTime& reference) {
  // Only year, month and day of the reference date go into the day number, so its clock time has
  // no effect. With a reference of 2000-02-27 06:30, time 1.75 gives 02/28/2000 18:00:00.
  const zqx2csv::CalendarDate date =
      zqx2csv::stepDate(time, zqx2csv::dayNumberFromDate(reference.year, reference.month, reference.day));
  const zqx2csv::ClockTime clock = zqx2csv::stepClock(time);
  char text[64];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", date.month, date.day, date.year, clock.hour,
                clock.minute, clock.second);
  return text;
}

TEST(ZqxNetcdf, XarrayDecodesTheCsvDatesAndEveryValueBit) {
  REQUIRE_NETCDF();
  REQUIRE_PROGRAM("/usr/bin/python3");
  TempDir dir;
  const zqx::DateTime reference{2000, 2, 27, 6, 30, 0};  // the clock time does not move model dates
  // The times cross the calendar's edges: from 2000-02-27, time 2.0 is 29 February, 309.25 is
  // 2001-01-01 06:00 and 366.0 is 2001-02-27. Their fractions are exact in binary and fall on
  // whole seconds, so rounding cannot make the two clients differ.
  const std::vector<double> times = {0.0, 0.5, 1.75, 2.0, 2.125, 309.25, 366.0, 400.875};
  {
    // The block ends the writer's life before zqx opens the file; there is no explicit close here.
    zqx::ModelWriter writer(dir / "m.zqx", 2, 2);
    writer.setReferenceDate(reference);
    writer.setVariable(1, "DO", "");
    writer.setVariable(2, "T", "");
    std::vector<float> values(4);
    for (std::size_t t = 0; t < times.size(); ++t) {
      // The four values of a step are ordered by variable, then segment. The pattern index is step
      // + variable x 2 + segment, modulo 9, and the expected text below has to use the same
      // formula.
      for (std::size_t i = 0; i < 4; ++i) values[i] = std::bit_cast<float>(SpecialBits[(t + i) % SpecialBits.size()]);
      writer.appendStep(times[t], values);
    }
  }
  ASSERT_EQ(runZqx(dir, {"export", "m.zqx", "--netcdf", "-o", "m.nc"}).exitStatus, 0);
  // The script prints one date a line, then one line for each variable with its type and the raw
  // 32-bit words in time, segment order. Hexadecimal words keep the sign and payload of a NaN,
  // which printed numbers would lose. Exit status 77 is kept for missing modules, so that any
  // other failure still fails the test.
  writeFile(dir / "read.py",
            "import sys\n"
            "try:\n"
            "    import numpy, pandas, xarray\n"
            "except ImportError:\n"
            "    sys.exit(77)\n"
            "ds = xarray.open_dataset(sys.argv[1])\n"
            "for t in ds['time'].values:\n"
            "    print(pandas.Timestamp(t).strftime('%m/%d/%Y %H:%M:%S'))\n"
            "for name in ('DO', 'T'):\n"
            "    a = ds[name].values\n"
            "    print(name, a.dtype, ' '.join('%08x' % b for b in a.view(numpy.uint32).ravel()))\n");
  const ProgramResult result = runProgram("/usr/bin/python3", {"read.py", "m.nc"}, dir.path());
  // This has to come before the check for status 0, which would turn a missing module into a
  // failure.
  if (result.exitStatus == 77) GTEST_SKIP() << "xarray is not installed for /usr/bin/python3";
  ASSERT_EQ(result.exitStatus, 0) << result.err;

  std::string expected;
  for (double time : times) expected += csvDate(time, reference) + "\n";
  for (std::size_t v = 0; v < 2; ++v) {
    // The type is part of the compared line, so values that xarray widened to double would be
    // noticed.
    expected += v == 0 ? "DO float32" : "T float32";
    for (std::size_t t = 0; t < times.size(); ++t) {
      for (std::size_t s = 0; s < 2; ++s) {
        char hex[16];
        // The leading blank matches the separators that the script prints. For the last step,
        // variable and segment the index is (7 + 2 + 1) % 9 = 1, which gives " ffc00000".
        std::snprintf(hex, sizeof hex, " %08x", SpecialBits[(t + v * 2 + s) % SpecialBits.size()]);
        expected += hex;
      }
    }
    expected += "\n";
  }
  EXPECT_EQ(result.out, expected);
}

// Only temp and salt can be imported: they are floating point, lie on (time, station) and have
// short names. Each of the other data variables breaks one rule: count by its type, time_bnds and
// label by their dimensions, the last by its name of 39 bytes. The two missing entries are marked
// in different ways, one by _FillValue and one by missing_value.
const char* const ObservationsCdl = R"(netcdf obs {
dimensions:
  time = UNLIMITED ;
  station = 3 ;
  nv = 2 ;
  len = 4 ;
variables:
  double time(time) ;
    time:units = "hours since 1999-12-31 12:00:00" ;
    time:calendar = "gregorian" ;
  int station(station) ;
  float temp(time, station) ;
    temp:long_name = "water temperature" ;
    temp:_FillValue = -999.f ;
  double salt(time, station) ;
    salt:long_name = "salinity" ;
    salt:missing_value = 1.e+20 ;
  int count(time, station) ;
  float time_bnds(time, nv) ;
  char label(station, len) ;
  float a_name_that_is_longer_than_thirty_bytes(time, station) ;
data:
  time = 0, 6, 30 ;
  station = 10, 20, 30 ;
  temp = 1.5, -999, 2.5, 3, 4, 5, 6, 7, 8 ;
  salt = 30.1, 30.2, 1e20, 31, 32, 33, 34, 35, 36 ;
  count = 1, 2, 3, 4, 5, 6, 7, 8, 9 ;
  time_bnds = 0, 1, 2, 3, 4, 5 ;
  label = "abcd", "efgh", "ijkl" ;
  a_name_that_is_longer_than_thirty_bytes = 0, 0, 0, 0, 0, 0, 0, 0, 0 ;
}
)";

TEST(ZqxNetcdf, AFileWrittenByNcgenImportsAndWhatDoesNotFitIsNamed) {
  REQUIRE_NETCDF();
  REQUIRE_PROGRAM("/usr/bin/ncgen");
  TempDir dir;
  ASSERT_TRUE(makeNetcdf(dir, "obs", ObservationsCdl));
  const ProgramResult result = runZqx(dir, {"import", "obs.nc", "-o", "obs.zqx"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  // Skipped variables do not fail the import. The whole text is compared, so the notices must come
  // in the order of the variables in the file, with the one about the segment numbers last. The
  // station values 10, 20, 30 cause that one.
  EXPECT_EQ(result.err,
            "zqx import: skipped 'count': its values are int, not float or double, and not packed with scale_factor or "
            "add_offset\n"
            "zqx import: skipped 'time_bnds': its dimensions (time, nv) are not (time, station)\n"
            "zqx import: skipped 'label': its dimensions (station, len) are not (time, station)\n"
            "zqx import: skipped 'a_name_that_is_longer_than_thirty_bytes': its name is longer than 30 bytes\n"
            "zqx import: the values of 'station' are not segment numbers: the segments are numbered 1 to 3 in its "
            "order\n");
  const zqx::ModelFile file(dir / "obs.zqx");
  // The clock time of the units is kept in the reference date, although the step times below count
  // from midnight of that day.
  EXPECT_EQ(file.referenceDate(), (zqx::DateTime{1999, 12, 31, 12, 0, 0}));
  ASSERT_EQ(file.segmentCount(), 3);
  ASSERT_EQ(file.variableCount(), 2);
  ASSERT_EQ(file.stepCount(), 3);
  // Names and descriptions come back padded with blanks to 30 bytes: 4 + 26 here, 8 + 22 for the
  // description.
  EXPECT_EQ(file.variableName(1), "temp" + std::string(26, ' '));
  EXPECT_EQ(file.variableDescription(2), "salinity" + std::string(22, ' '));
  // Hours since 12:00 become days since 00:00 of the reference date.
  EXPECT_EQ(file.stepTime(1), 0.5);
  // Six hours after 12:00 is 18:00, or 18 / 24 = 0.75 days. The third time is (12 + 30) / 24 =
  // 1.75.
  EXPECT_EQ(file.stepTime(2), 0.75);
  EXPECT_EQ(file.stepTime(3), 1.75);
  EXPECT_EQ(file.value(1, 1, 1), 1.5f);
  EXPECT_TRUE(std::isnan(file.value(1, 2, 1)));  // the fill value
  EXPECT_EQ(file.value(2, 2, 1), 30.2f);         // double rounded to float
  EXPECT_TRUE(std::isnan(file.value(2, 3, 1)));  // the missing value
  EXPECT_EQ(file.value(1, 3, 3), 8.0f);

  // A chosen variable and a reference date of our own: the times move with it.
  const ProgramResult chosen = runZqx(dir, {"import", "obs.nc", "-o", "salt.zqx", "--variables", "salt", "-r", "2000-01-01"});
  ASSERT_EQ(chosen.exitStatus, 0) << chosen.err;
  // Variables that were not asked for are left out without a notice; the one about the segment
  // numbers remains.
  EXPECT_EQ(chosen.err,
            "zqx import: the values of 'station' are not segment numbers: the segments are numbered 1 to 3 in its "
            "order\n");
  const zqx::ModelFile salt(dir / "salt.zqx");
  EXPECT_EQ(salt.variableCount(), 1);
  EXPECT_EQ(salt.referenceDate(), (zqx::DateTime{2000, 1, 1, 0, 0, 0}));
  // The moments stay the same and only the origin moves: 1999-12-31 12:00 is half a day before the
  // new reference date, so the first time is negative. Thirty hours later is 2000-01-01 18:00, or
  // 0.75.
  EXPECT_EQ(salt.stepTime(1), -0.5);
  EXPECT_EQ(salt.stepTime(3), 0.75);
  // salt was variable 2 in the first import and is variable 1 here, as the chosen variables are
  // numbered anew.
  EXPECT_EQ(salt.value(1, 1, 3), 34.0f);
}

TEST(ZqxNetcdf, DimensionsCanBeNamedWhenTheGuessIsWrong) {
  REQUIRE_NETCDF();
  REQUIRE_PROGRAM("/usr/bin/ncgen");
  TempDir dir;
  ASSERT_TRUE(makeNetcdf(dir, "fixed", R"(netcdf fixed {
dimensions:
  t = 2 ;
  a = 2 ;
  b = 3 ;
variables:
  float t(t) ;
    t:units = "days since 2010-05-01" ;
  float x(t, a) ;
  float y(t, a) ;
  float z(t, b) ;
data:
  t = 1, 2 ;
  x = 1, 2, 3, 4 ;
  y = 5, 6, 7, 8 ;
  z = 9, 10, 11, 12, 13, 14 ;
}
)"));
  ProgramResult result = runZqx(dir, {"import", "fixed.nc", "-o", "a.zqx"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "zqx import: fixed.nc: no unlimited dimension and none named 'time': name it with --time-dim\n");
  // Once the time dimension is named, the import picks the segment dimension itself. It takes a,
  // on which x and y lie, and so z is skipped.
  result = runZqx(dir, {"import", "fixed.nc", "-o", "a.zqx", "--time-dim", "t"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.err, "zqx import: skipped 'z': its dimensions (t, b) are not (t, a)\n");
  EXPECT_EQ(zqx::ModelFile(dir / "a.zqx").variableCount(), 2);
  // Naming b turns the choice round: z is the only variable on (t, b), and the file gets 3
  // segments instead of 2.
  result = runZqx(dir, {"import", "fixed.nc", "-o", "b.zqx", "--time-dim", "t", "--segment-dim", "b"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const zqx::ModelFile b(dir / "b.zqx");
  EXPECT_EQ(b.variableCount(), 1);
  EXPECT_EQ(b.segmentCount(), 3);
  EXPECT_EQ(b.referenceDate(), (zqx::DateTime{2010, 5, 1, 0, 0, 0}));
  // Step 2, segment 3 is the last of the 2 x 3 values of z.
  EXPECT_EQ(b.value(1, 3, 2), 14.0f);
  EXPECT_EQ(b.stepTime(2), 2.0);
}

// One CDL input with extra options for the command line. The message is only the start of the
// expected text, so a case may leave out what follows it.
struct RefusedImport {
  const char* name;
  std::string cdl;
  std::vector<std::string> options;
  std::string message;  // after "zqx import: in.nc: "
};

TEST(ZqxNetcdf, ImportsThatCannotWorkAreRefusedAndWriteNothing) {
  REQUIRE_NETCDF();
  REQUIRE_PROGRAM("/usr/bin/ncgen");
  // The shared opening leaves the variables section open; each case adds its own variables and the
  // closing brace. No case has a data section, so the refusal must come from the definitions.
  const std::string header = "netcdf in {\ndimensions:\n  time = UNLIMITED ;\n  s = 2 ;\nvariables:\n";
  const RefusedImport cases[] = {
      {"calendar", header + "  double time(time) ;\n    time:units = \"days since 2000-01-01\" ;\n"
                            "    time:calendar = \"noleap\" ;\n  float v(time, s) ;\n}\n",
       {}, "the calendar 'noleap' of the times cannot be converted"},
      {"units", header + "  double time(time) ;\n    time:units = \"fortnights since 2000-01-01\" ;\n  float v(time, s) ;\n}\n",
       {}, "the time units 'fortnights since 2000-01-01' are not"},
      {"no time variable", header + "  float v(time, s) ;\n}\n", {}, "no coordinate variable 'time' gives the times"},
      {"nothing left", header + "  double time(time) ;\n    time:units = \"days since 2000-01-01\" ;\n  int v(time, s) ;\n}\n",
       {}, "nothing to import"},
      {"unknown variable", header + "  double time(time) ;\n    time:units = \"days since 2000-01-01\" ;\n  float v(time, s) ;\n}\n",
       {"--variables", "w"}, "no variable is named 'w'"},
  };
  for (const RefusedImport& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(makeNetcdf(dir, "in", c.cdl));
    std::vector<std::string> arguments = {"import", "in.nc", "-o", "out.zqx"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProgramResult result = runZqx(dir, arguments);
    EXPECT_EQ(result.exitStatus, 1);
    // rfind with position 0 can match only at the start, so the message must be the first thing on
    // standard error. In the "nothing left" case this also means that no notice about the skipped
    // int variable comes before it.
    EXPECT_EQ(result.err.rfind("zqx import: in.nc: " + c.message, 0), 0u) << result.err;
    EXPECT_FALSE(fs::exists(dir / "out.zqx"));
  }
}

TEST(ZqxNetcdf, ASubsetHoldsTheChosenValuesAndTimes) {
  REQUIRE_NETCDF();
  TempDir dir;
  writeFixture(dir / "m.zqx", 6, 4, 10);
  // The choices mix a name with a number and are out of order. The result is in file order all the
  // same: VAR2 then VAR4, segments 2, 5, 6. The time range joins a date and a number of days with
  // a colon, after the colons of the date's own clock time.
  const ProgramResult result = runZqx(dir, {"export", "m.zqx", "--netcdf", "-o", "s.nc", "--deflate", "1", "--variables",
                                         "VAR4,2", "--segments", "5-6,2", "--time", "2001-02-03T06:00:00:0.8"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  ASSERT_EQ(runZqx(dir, {"import", "s.nc", "-o", "s.zqx"}).exitStatus, 0);
  const zqx::ModelFile subset(dir / "s.zqx");
  ASSERT_EQ(subset.variableCount(), 2);
  // The segment numbers are kept: 1, 3 and 4 are NaN columns.
  ASSERT_EQ(subset.segmentCount(), 6);
  // Times 0.5 + (t-1)/24 from 0.25 days (06:00) to 0.8: steps 1 to 8.
  ASSERT_EQ(subset.stepCount(), 8);
  EXPECT_EQ(subset.variableName(1), "VAR2" + std::string(26, ' '));
  const std::int32_t segments[] = {2, 5, 6};
  for (std::int32_t t = 1; t <= 8; ++t) {
    EXPECT_EQ(subset.stepTime(t), fixtureTime(t));
    for (std::int32_t i = 0; i < 3; ++i) {
      // The first index is the variable's place in the subset, while fixtureValue takes the number
      // it had in the source: 1 stands for 2, and 2 for 4.
      EXPECT_EQ(subset.value(1, segments[i], t), fixtureValue(2, segments[i], t));
      EXPECT_EQ(subset.value(2, segments[i], t), fixtureValue(4, segments[i], t));
    }
  }
}

// Every value of the file says where it is: (step x variables + variable) x
// segments + segment, counting from 0, all exact in a float.
void writeNumberedModel(const fs::path& path, std::int32_t segments, std::int32_t variables, std::int32_t steps) {
  zqx::ModelWriter writer(path, segments, variables);
  writer.setReferenceDate({2001, 2, 3, 0, 0, 0});
  for (std::int32_t v = 1; v <= variables; ++v) writer.setVariable(v, "V" + std::to_string(v), "");
  // With no segments or no variables this is empty, and each step is still appended with its time.
  // The test of files without values depends on that.
  std::vector<float> values(writer.valuesPerStep());
  for (std::int32_t t = 0; t < steps; ++t) {
    for (std::size_t i = 0; i < values.size(); ++i) {
      // With 600 segments and 9 variables, step 1, variable 2, segment 3 holds (1 x 9 + 2) x 600 +
      // 3 = 6603. The largest value written in this file's tests is 600 x 9 x 700 - 1 = 3779999,
      // below 2^24, up to which a float holds every whole number.
      values[i] = static_cast<float>(static_cast<std::size_t>(t) * values.size() + i);
    }
    writer.appendStep(t / 24.0, values);
  }
  writer.close();
}

// 600 segments x 9 variables x 700 steps: several blocks of steps, several
// variables' slabs handed over at a time, several chunks across the segments,
// and a last block and a last chunk that are not full.
TEST(ZqxNetcdf, ALargerExportHoldsEveryValueInPlace) {
  REQUIRE_NETCDF();
  constexpr std::int32_t Segments = 600, Variables = 9, Steps = 700;
  TempDir dir;
  writeNumberedModel(dir / "m.zqx", Segments, Variables, Steps);
  // The options and, beside them, what they should select, as numbers counted from 1 in the source
  // file. The segments must be ascending, because the last one is taken as the largest.
  struct Case {
    std::vector<std::string> options;
    std::vector<std::int32_t> variables, segments;
    std::int32_t firstStep, steps;
  };
  // The numbers first to last, then those in more. Nesting the calls gives lists with a gap, such
  // as 3-250 followed by 400-599.
  const auto range = [](std::int32_t first, std::int32_t last, std::vector<std::int32_t> more = {}) {
    std::vector<std::int32_t> numbers;
    for (std::int32_t n = first; n <= last; ++n) numbers.push_back(n);
    numbers.insert(numbers.end(), more.begin(), more.end());
    return numbers;
  };
  const Case cases[] = {
      {{}, range(1, Variables), range(1, Segments), 1, Steps},
      {{"--classic"}, range(1, Variables), range(1, Segments), 1, Steps},
      // Most of each record: the records are read whole.
      {{"--variables", "2,4-9", "--segments", "3-250,400-599", "--steps", "50-650"},
       {2, 4, 5, 6, 7, 8, 9}, range(3, 250, range(400, 599)), 50, 601},
      // A small part of each record: each variable is read in segment ranges.
      {{"--variables", "3,9", "--segments", "10-500,600"}, {3, 9}, range(10, 500, {600}), 1, Steps},
  };
  const zqx::ModelFile model(dir / "m.zqx");
  std::vector<float> record(model.layout().valuesPerRecord), got;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.empty() ? "whole file" : c.options[0]);
    std::vector<std::string> arguments = {"export", "m.zqx", "--netcdf", "-o", "a.nc"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    ProgramResult result = runZqx(dir, arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    result = runZqx(dir, {"import", "a.nc", "-o", "b.zqx"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // The file object lives for one case only, so it is gone before the next case writes b.zqx
    // again.
    const zqx::ModelFile back(dir / "b.zqx");
    ASSERT_EQ(back.variableCount(), static_cast<std::int32_t>(c.variables.size()));
    // The segment numbers are kept, up to the largest one exported.
    const std::int32_t backSegments = c.segments.back();
    ASSERT_EQ(back.segmentCount(), backSegments);
    ASSERT_EQ(back.stepCount(), c.steps);
    // The imported file has its own counts of variables and segments in each case, so its buffer
    // is sized anew, while record keeps the size of the source's records.
    got.resize(back.layout().valuesPerRecord);
    std::size_t wrong = 0;
    for (std::int32_t t = 1; t <= c.steps; ++t) {
      // Step t of the copy is this step of the source: with --steps 50-650, step 1 is 50 and step
      // 601 is 650.
      const std::int32_t step = c.firstStep + t - 1;
      EXPECT_EQ(bitsOf(back.stepTime(t)), bitsOf(model.stepTime(step))) << t;
      model.readStepValues(step, record);
      back.readStepValues(t, got);
      for (std::size_t v = 0; v < c.variables.size(); ++v) {
        for (std::size_t s = 0; s < c.segments.size(); ++s) {
          // The two buffers have different row lengths. In the case that ends at segment 599,
          // variable 4 is the second one exported, so its segment 400 is at 3 x 600 + 399 = 2199
          // in the source and at 1 x 599 + 399 = 998 in the copy.
          const float want = record[static_cast<std::size_t>(c.variables[v] - 1) * Segments +
                                    static_cast<std::size_t>(c.segments[s] - 1)];
          const float gotValue = got[v * static_cast<std::size_t>(backSegments) + static_cast<std::size_t>(c.segments[s] - 1)];
          // Every mismatch raises the count, but only the first five are printed: a shifted block
          // could otherwise report millions of values. The check after the loops fails on the
          // total.
          if (bitsOf(gotValue) != bitsOf(want) && ++wrong <= 5) {
            ADD_FAILURE() << "step " << step << ", variable " << c.variables[v] << ", segment " << c.segments[s]
                          << ": " << gotValue << ", not " << want;
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0u);
  }
}

// A file with no variables or no segments has no values to write, but every
// step's time is written all the same.
TEST(ZqxNetcdf, AFileWithoutValuesStillGetsEveryTime) {
  REQUIRE_NETCDF();
  REQUIRE_PROGRAM("/usr/bin/ncdump");
  struct Case {
    std::int32_t segments, variables;
  };
  for (const Case c : {Case{3, 0}, Case{0, 2}}) {
    SCOPED_TRACE(std::to_string(c.segments) + " segments, " + std::to_string(c.variables) + " variables");
    TempDir dir;
    writeNumberedModel(dir / "m.zqx", c.segments, c.variables, 4);
    const ProgramResult result = runZqx(dir, {"export", "m.zqx", "--netcdf", "-o", "a.nc"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const ProgramResult dump = runProgram("/usr/bin/ncdump", {"-v", "time", "a.nc"}, dir.path());
    ASSERT_EQ(dump.exitStatus, 0) << dump.err;
    // The four times are 0, 1/24, 2/24 and 3/24 of a day, as ncdump prints doubles with 15
    // significant digits.
    EXPECT_NE(dump.out.find(" time = 0, 0.0416666666666667, 0.0833333333333333, 0.125 ;"), std::string::npos) << dump.out;
  }
}

}  // namespace
