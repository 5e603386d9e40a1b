// SPDX-License-Identifier: MIT
// Folders, model files and CSV files with names outside ASCII: UTF-8 in the
// control file and on the command line, and the same bytes as a run whose
// names are plain (on Windows every one of them passes through UTF-16).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "extraction-fixture.h"
#include "support/program-under-test.h"

namespace zqxtest {
namespace {

namespace fs = std::filesystem;

// A path from UTF-8 bytes (a plain string would be read in the system's code
// page on Windows).
fs::path utf8Path(std::string_view name) { return fs::path(std::u8string(name.begin(), name.end())); }

std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

struct Names {
  std::string folder;  // below the test's folder, one level or two
  std::string model;
  std::string csv;
  std::string zone;
  std::string control;
};

TEST(NonAsciiNames, FoldersModelAndCsvFilesNamedInUtf8GiveThePlainRunsBytes) {
  const Names plain{"plain", "model.zqx", "salinity.csv", "Zone-salinity.csv", "settings.ctl"};
  const Names named{utf8(u8"Größe/水質"), utf8(u8"modèle 水.zqx"), utf8(u8"salinité-塩.csv"),
                    utf8(u8"Zone-salinité-塩.csv"), utf8(u8"réglages 水.ctl")};
  TempDir root;
  ModelFileSpec model;
  model.segmentCount = 3;
  model.names = {"Volume", "Salinity"};
  model.times = {0.0, 0.25, 0.5};
  model.value = [](int v, int s, int t) { return static_cast<float>(100 * v + 10 * s + t) + 0.125f; };

  std::string consoles[2];
  std::string files[2][3];
  int index = 0;
  for (const Names& names : {plain, named}) {
    SCOPED_TRACE(names.folder);
    const fs::path folder = root.path() / utf8Path(names.folder);
    fs::create_directories(folder);
    writeModelFile(folder / utf8Path(names.model), model);
    ControlSpec control;
    control.modelFile = names.model;
    control.variables = {2};
    control.segments = {3, 1};
    control.zones = {{1, 2}};
    control.csvNames = {names.csv};
    control.percentiles = true;
    writeFile(folder / "ZQX2CSV.CTL", controlFile(control));

    const ProgramResult run = runExtraction(folder);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err, "");
    consoles[index] = consoleAfterControlFile(run.out);
    files[index][0] = readFile(folder / utf8Path(names.csv));
    files[index][1] = readFile(folder / utf8Path(names.zone));
    files[index][2] = readFile(folder / "SummaryStats.csv");

    // A control file named on the command line gives the same files again.
    writeFile(folder / utf8Path(names.control), controlFile(control));
    fs::remove(folder / utf8Path(names.csv));
    const ProgramResult second = runProgram(ZQX2CSV_EXE, {names.control}, folder);
    ASSERT_EQ(second.exitStatus, 0) << second.err;
    EXPECT_EQ(readFile(folder / utf8Path(names.csv)), files[index][0]);

    // The tool takes the same names as arguments, from a folder of its own.
    const ProgramResult info = runProgram(ZQX_TOOL_EXE, {"info", names.folder + "/" + names.model}, root.path());
    EXPECT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_NE(info.out.find("Salinity"), std::string::npos) << info.out;
    ++index;
  }
  EXPECT_FALSE(files[0][0].empty());
  for (int file = 0; file < 3; ++file) EXPECT_EQ(files[1][file], files[0][file]) << file;
  EXPECT_EQ(consoles[1], consoles[0]);
}

}  // namespace
}  // namespace zqxtest
