// SPDX-License-Identifier: MIT
// Runs that cannot complete: the model file missing or not a model file (an
// orderly stop), the model file named as an output file, and a CSV file that
// cannot be created (both the error report).
#include <gtest/gtest.h>

#include "extraction-fixture.h"
#include "support/error-report.h"

namespace zqxtest {
namespace {

std::string nameField(const std::string& name) {
  return name + std::string(1, '\0') + std::string(180 - name.size() - 1, ' ');
}

TEST(ExtractionEndToEnd, ModelFileThatDoesNotOpenStopsAfterTheCsvFilesOpened) {
  struct Case {
    const char* modelFile;
    const char* content;  // nullptr: no such file
  };
  const Case cases[] = {{"missing.zqx", nullptr}, {"notes.txt", "not a model file\r\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.modelFile);
    TempDir dir;
    if (c.content) writeFile(dir / c.modelFile, c.content);
    writeFile(dir / "kept.csv", "earlier content\r\n");
    ControlSpec control;
    control.modelFile = c.modelFile;
    control.variables = {1, 2};
    control.segments = {1};
    control.csvNames = {"kept.csv", "new.csv"};
    writeFile(dir / "ZQX2CSV.CTL", controlFile(control));

    const ProgramResult result = runExtraction(dir.path());
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(consoleAfterControlFile(result.out),
              " Could Not Open ZQXFILE: " + nameField(c.modelFile) + "\r\n");
    // Opened and never written: an existing file keeps its content.
    EXPECT_EQ(readFile(dir / "kept.csv"), "earlier content\r\n");
    EXPECT_TRUE(std::filesystem::exists(dir / "new.csv"));
    EXPECT_EQ(readFile(dir / "new.csv"), "");
  }
}

TEST(ExtractionEndToEnd, FailuresEndWithTheErrorReport) {
  struct Case {
    const char* what;
    std::vector<std::string> csvNames;
    std::string report;
  };
  const Case cases[] = {
      {"model file named as an output file", {"first.csv", "./model.zqx"},
       runtimeErrorReport("File already connected to another unit", "OPEN", 21)},
      {"CSV file in a missing directory", {"no-such-directory/a.csv"},
       systemErrorReport("The system cannot find the path specified.", "OPEN", 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ModelFileSpec model;
    model.segmentCount = 2;
    model.names = {"Volume", "Nitrate"};
    model.times = {0.0, 1.0};
    model.value = [](int v, int s, int t) { return static_cast<float>(v + s + t); };
    writeModelFile(dir / "model.zqx", model);
    const std::string modelBytes = readFile(dir / "model.zqx");
    ControlSpec control;
    control.variables.assign(c.csvNames.size(), 2);
    control.segments = {1, 2};
    control.csvNames = c.csvNames;
    writeFile(dir / "ZQX2CSV.CTL", controlFile(control));

    const ProgramResult result = runExtraction(dir.path());
    EXPECT_EQ(result.exitStatus, 255);
    EXPECT_EQ(result.err, c.report);
    // Nothing is written after the configuration: no counts, no listing.
    EXPECT_EQ(consoleAfterControlFile(result.out), "");
    EXPECT_EQ(readFile(dir / "model.zqx"), modelBytes);
  }
}

}  // namespace
}  // namespace zqxtest
