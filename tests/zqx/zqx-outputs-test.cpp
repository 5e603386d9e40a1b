// SPDX-License-Identifier: MIT
// Where zqx writes and how much it holds: -o through links, FIFOs, devices and
// standard output; standard input; huge counts in sparse files; unbounded input.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/model-fixture.h"
#include "support/run-program.h"
#include "zqx/run-zqx.h"
#include "zqxread/format.h"
#include "zqxread/model-file.h"
#include "zqxread/model-writer.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

#ifndef _WIN32
bool isFifo(const fs::path& path) { return fs::status(path).type() == fs::file_type::fifo; }
#endif

const std::string FixtureTable =
    "time,segment,VAR1,VAR2\n"
    "0.5,1,10101.25,20101.25\n"
    "0.5,2,10201.25,20201.25\n";

TEST(ZqxOutputs, OutputThroughASymbolicLinkReplacesTheFileItNamesAndKeepsTheLink) {
#ifdef _WIN32
  GTEST_SKIP() << "symbolic links: Wine does not make them, and Windows makes them only with a privilege";
#else
  struct Case {
    const char* name;
    std::vector<std::string> arguments;  // the output is "link"
  };
  const Case cases[] = {
      {"export", {"export", "m.zqx", "-o", "link"}},
      {"import", {"import", "in.csv", "-o", "link"}},
      {"synth", {"synth", "-o", "link", "--segments", "2", "--variables", "1", "--steps", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    writeFixture(dir / "m.zqx", 2, 2, 1);
    writeFile(dir / "in.csv", FixtureTable);
    fs::create_directory(dir / "real");
    writeFile(dir / "real" / "target", "old");
    fs::create_symlink("real/target", dir / "link");
    const ProgramResult result = runZqx(dir, c.arguments);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(fs::read_symlink(dir / "link"), "real/target");
    EXPECT_NE(readFile(dir / "real" / "target"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "real"), fs::directory_iterator()), 1);
  }
  // A link to a name not yet taken creates that file.
  TempDir dir;
  writeFixture(dir / "m.zqx", 2, 2, 1);
  fs::create_symlink("new.csv", dir / "dangling");
  ASSERT_EQ(runZqx(dir, {"export", "m.zqx", "-o", "dangling"}).exitStatus, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ(readFile(dir / "new.csv"), FixtureTable);
#endif
}

#ifndef _WIN32
// Reads a FIFO to its end on a thread, as a pipe's reader would.
class FifoReader {
 public:
  explicit FifoReader(const fs::path& path) : thread_([this, path] { bytes_ = readFile(path); }) {}
  std::string finish() {
    thread_.join();
    return bytes_;
  }

 private:
  std::string bytes_;
  std::thread thread_;
};
#endif

TEST(ZqxOutputs, AFifoIsWrittenInPlaceAndNeverReplaced) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a FIFO (mkfifo): Windows has none in its file system";
#else
  TempDir dir;
  writeFixture(dir / "m.zqx", 2, 2, 1);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  FifoReader csvReader(dir / "pipe");
  ProgramResult result = runZqx(dir, {"export", "m.zqx", "-o", "pipe"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(csvReader.finish(), FixtureTable);
  EXPECT_TRUE(isFifo(dir / "pipe"));

  // netCDF is written with seeks: it reaches a FIFO whole once it is complete.
  if (runZqx(dir, {"export", "m.zqx", "--netcdf", "-o", "probe.nc"}).exitStatus == 0) {
    FifoReader netcdfReader(dir / "pipe");
    result = runZqx(dir, {"export", "m.zqx", "--netcdf", "-o", "pipe"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    writeFile(dir / "from-pipe.nc", netcdfReader.finish());
    EXPECT_TRUE(isFifo(dir / "pipe"));
    result = runZqx(dir, {"import", "from-pipe.nc", "-o", "back.zqx"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(zqx::ModelFile(dir / "back.zqx").value(2, 2, 1), fixtureValue(2, 2, 1));
  }

  // A ZQX file is written with seeks: a FIFO is refused before anything is opened.
  writeFile(dir / "in.csv", FixtureTable);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"import", "in.csv", "-o", "pipe"},
        std::vector<std::string>{"synth", "-o", "pipe", "--segments", "1", "--variables", "1", "--steps", "1"}}) {
    result = runZqx(dir, arguments);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("cannot write pipe: it is not a regular file"), std::string::npos) << result.err;
    EXPECT_TRUE(isFifo(dir / "pipe"));
  }
#endif
}

TEST(ZqxOutputs, StandardOutputAndCharacterDevicesAreWrittenDirectly) {
  TempDir dir;
  writeFixture(dir / "m.zqx", 2, 2, 1);
  ProgramResult result = runZqx(dir, {"export", "m.zqx", "-o", "-"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, FixtureTable);
  EXPECT_FALSE(fs::exists(dir / "-"));
#ifndef _WIN32  // a POSIX device, reached through a symbolic link
  // A link to a device: the device is written, the link stays.
  fs::create_symlink("/dev/null", dir / "null");
  result = runZqx(dir, {"export", "m.zqx", "-o", "null"});
  EXPECT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_TRUE(fs::is_symlink(dir / "null"));
  EXPECT_EQ(fs::status(dir / "null").type(), fs::file_type::character);
#endif
  // Anything else that is not a regular file is refused.
  fs::create_directory(dir / "folder");
  result = runZqx(dir, {"export", "m.zqx", "-o", "folder"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "zqx export: cannot write folder: it exists and is not a regular file\n");
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(ZqxOutputs, ImportReadsACsvTableFromStandardInput) {
  TempDir dir;
  const ProgramResult result = runZqx(dir, {"import", "-", "-o", "m.zqx"}, FixtureTable);
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  const zqx::ModelFile file(dir / "m.zqx");
  EXPECT_EQ(file.segmentCount(), 2);
  EXPECT_EQ(file.value(2, 2, 1), 20201.25f);
  const ProgramResult bad = runZqx(dir, {"import", "-", "-o", "n.zqx"}, "time,segment,A\n0,1,x\n");
  EXPECT_EQ(bad.exitStatus, 1);
  EXPECT_EQ(bad.err.rfind("zqx import: standard input: line 2: value 'x'", 0), 0u) << bad.err;
}

TEST(ZqxOutputs, InputWithoutLineEndsIsRefusedAtTheFieldLimit) {
  TempDir dir;
  ProgramResult result = runZqx(dir, {"import", "/dev/zero", "-o", "m.zqx"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "zqx import: /dev/zero: line 1: a field longer than 1048576 bytes\n");
  writeFile(dir / "long.csv", "time,segment,A\n0,1,1\n0,2," + std::string((1 << 20) + 1, '7') + "\n");
  result = runZqx(dir, {"import", "long.csv", "-o", "m.zqx"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "zqx import: long.csv: line 3: a field longer than 1048576 bytes\n");
  EXPECT_FALSE(fs::exists(dir / "m.zqx"));
}

// A valid file whose counts are huge, made sparse: the header of a small file
// with its counts raised and the file extended to the size they need.
void writeSparseModel(const fs::path& path, std::int32_t segments, std::int32_t variables, std::int32_t steps) {
  {
    zqx::ModelWriter writer(path, segments, variables);
    writer.setReferenceDate({2000, 1, 1, 0, 0, 0});
    for (std::int32_t v = 1; v <= variables; ++v) writer.setVariable(v, "VAR" + std::to_string(v), "");
    writer.close();
  }
  patchBytes(path, zqx::header_offset::stepCount, littleEndian32(static_cast<std::uint32_t>(steps)));
  fs::resize_file(path, zqx::computeLayout(segments, variables, steps)->dataEnd);
}

TEST(ZqxOutputs, ExportAtTheLargestStepNumberAndOfAStepOfSixteenGibibytes) {
  TempDir dir;
  writeSparseModel(dir / "steps.zqx", 1, 1, INT32_MAX);
  ProgramResult result = runZqx(dir, {"export", "steps.zqx", "--steps", "2147483646-"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "time,segment,VAR1\n0,1,0\n0,1,0\n");
  result = runZqx(dir, {"export", "steps.zqx", "--time", "1:"});
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.err, "zqx export: no step has a time in 1:\n");

  // 65536 x 65536 values a step: only the values asked for are read and held.
  writeSparseModel(dir / "wide.zqx", 65536, 65536, 1);
  result = runZqx(dir, {"export", "wide.zqx", "--variables", "65536", "--segments", "1,65536"});
  ASSERT_EQ(result.exitStatus, 0) << result.err;
  EXPECT_EQ(result.out, "time,segment,VAR65536\n0,1,0\n0,65536,0\n");
  if (runZqx(dir, {"export", "steps.zqx", "--netcdf", "-o", "last.nc", "--steps", "2147483647"}).exitStatus == 0) {
    result = runZqx(dir, {"export", "wide.zqx", "--netcdf", "-o", "wide.nc", "--variables", "1-2", "--segments", "65535-"});
    EXPECT_EQ(result.exitStatus, 2);  // an open range is for steps only
    result = runZqx(dir, {"export", "wide.zqx", "--netcdf", "-o", "wide.nc", "--variables", "1-2", "--segments", "65535-65536"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    result = runZqx(dir, {"import", "wide.nc", "-o", "wide-back.zqx"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "zqx import: segments 1-65534 are not in wide.nc: their values are NaN\n");
    const zqx::ModelFile back(dir / "wide-back.zqx");
    EXPECT_EQ(back.segmentCount(), 65536);  // the segment numbers are kept
    EXPECT_EQ(back.variableCount(), 2);
  }
}

}  // namespace

namespace {

// zqx import and zqx synth take the claim every ZQX writer of a name takes, so
// a second writer of the same file is refused instead of racing it.
TEST(ZqxOutputs, ImportAndSynthRefuseATargetAnotherWriterHas) {
  using zqxtest::TempDir;
  TempDir dir;
  zqxtest::writeFile(dir / "in.csv", FixtureTable);
  const std::vector<std::string> synth = {"synth", "-o", "m.zqx", "--segments", "2", "--variables", "1", "--steps", "3"};
  const std::vector<std::string> import = {"import", "in.csv", "-o", "m.zqx"};
  {
    zqx::ModelWriter writer(dir / "m.zqx", 2, 2);  // still creating: no step yet
    for (const auto& arguments : {synth, import}) {
      const ProgramResult result = runZqx(dir, arguments);
      EXPECT_NE(result.exitStatus, 0);
      EXPECT_NE(result.err.find("another writer is creating this file"), std::string::npos) << result.err;
    }
    const std::vector<float> values(4, 1.0f);
    writer.appendStep(0.5, values);  // now the file has its name and stays locked until closed
    writer.flush();
    for (const auto& arguments : {synth, import}) {
      const ProgramResult result = runZqx(dir, arguments);
      EXPECT_NE(result.exitStatus, 0);
      EXPECT_NE(result.err.find("another writer has this file open"), std::string::npos) << result.err;
    }
    writer.close();
    EXPECT_EQ(zqx::ModelFile(dir / "m.zqx").stepCount(), 1);  // the refused writers left it alone
  }
  EXPECT_EQ(runZqx(dir, synth).exitStatus, 0);
  EXPECT_EQ(zqx::ModelFile(dir / "m.zqx").stepCount(), 3);
  EXPECT_EQ(runZqx(dir, import).exitStatus, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);  // no claim file left
}

}  // namespace
