// SPDX-License-Identifier: MIT
// A model file that changes after it was opened: cut shorter, or replaced in
// place by another model, it ends the extraction with the system error report
// and exit status 255, the records already written whole on disk and no value
// invented for the missing steps. A writer that only appends steps is no fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "extraction-fixture.h"
#include "records/channel-units.h"
#include "model/extract-series.h"
#include "records/channels.h"
#include "records/run-end-capture.h"
#include "zqxread/model-file.h"

namespace zqxtest {
namespace {

// The step count that both tests' models have when they are opened. The second test derives its
// expected record count from it: 3000 steps and one header make 3001.
constexpr int Steps = 3000;

// Times and values depend only on the arguments of the loop and the lambda, so two models with the
// same segments agree on each step they share. The appending test relies on this.
ModelFileSpec modelOf(int segments, int steps) {
  ModelFileSpec spec;
  spec.segmentCount = segments;
  spec.names = {"VOLUME", "TEMP"};
  for (int t = 1; t <= steps; ++t) spec.times.push_back(t / 24.0);
  // For v = 2, s = 1, t = 10 this gives 2000 + 10 + 3 = 2013. No value is NaN, so a NaN in the CSV
  // cannot have come from the model.
  spec.value = [](int v, int s, int t) { return static_cast<float>(v * 1000 + s * 10 + t % 7); };
  return spec;
}

// Rewrites `file` in place, as a copy over it does: cut to 0, then written.
void writeInPlace(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  ASSERT_TRUE(out.is_open());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes, so a failed write may show only after it; the check has to
  // follow. A failed ASSERT leaves this helper, not the test that called it.
  out.close();
  ASSERT_FALSE(out.fail());
}

// Bytes written over the file's start, its length kept.
void overwriteStart(const std::filesystem::path& file, const std::string& bytes) {
  // Opening with both in and out keeps the existing contents; out alone would cut the file to 0.
  std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
  ASSERT_TRUE(out.is_open());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  ASSERT_FALSE(out.fail());
}

class ModelChangesDuringRun : public RunEndCapture {};

TEST_F(ModelChangesDuringRun, CutOrReplacedEndsTheRunWithTheReport) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& model, const TempDir& dir)> change;
  };
  const Case cases[] = {
      {"cut to half", [](const auto& model, const auto&) { std::filesystem::resize_file(model, std::filesystem::file_size(model) / 2); }},
      {"cut to 0", [](const auto& model, const auto&) { std::filesystem::resize_file(model, 0); }},
      {"cut by one byte", [](const auto& model, const auto&) { std::filesystem::resize_file(model, std::filesystem::file_size(model) - 1); }},
      {"replaced in place by a larger model",
       [](const auto& model, const auto& dir) {
         // Five segments instead of two make the file longer, so reads at the old positions still
         // find bytes and no short read gives the change away.
         writeModelFile(dir / "other.zqx", modelOf(5, Steps));
         writeInPlace(model, readFile(dir / "other.zqx"));
       }},
      {"header replaced, length kept",
       [](const auto& model, const auto& dir) {
         // Segments, steps and values match the opened model, so the 128 bytes copied below can
         // differ only through the year.
         ModelFileSpec other = modelOf(2, Steps);
         other.year = 1999;
         writeModelFile(dir / "other.zqx", other);
         overwriteStart(model, readFile(dir / "other.zqx").substr(0, 128));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto modelPath = dir / "model.zqx";
    writeModelFile(modelPath, modelOf(2, Steps));
    zqx2csv::openChannel(zqx2csv::variableCsvChannel(1), (dir / "out.csv").string(), zqx2csv::OpenStatus::Unknown);
    zqx2csv::RunConfig config;
    config.variableIndices = {2};
    config.volumeVariableIndex = 1;
    config.segmentNumbers = {1, 2};
    config.zoneSegments = {{1, 2}};
    // Opened before the change, with the inventory taken from it, so the run works from the counts
    // of the original model.
    const zqx::ModelFile file(modelPath);
    zqx2csv::ModelInventory inventory;
    inventory.stepCount = file.stepCount();
    inventory.modelVariableCount = file.variableCount();

    // The change must fall between the opening and the extraction; made earlier, it would simply
    // be the model that gets opened.
    c.change(modelPath, dir);
    const RunEnd end = capture([&] { zqx2csv::extractSeries(config, inventory, file, hooks()); });

    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.exitStatus, 255);
    EXPECT_EQ(end.standardError, systemErrorReport("Input/output error", "READ(UNIT=10,..."));
    // Read before the test resets the channels, so the records must have reached the disk by the
    // run's own end.
    const std::string csv = readFile(dir / "out.csv");
    EXPECT_EQ(csv.find("NaN"), std::string::npos);
    // An empty file fails too: even with the model cut to 0, one whole line has to be there.
    EXPECT_TRUE(csv.size() >= 2 && csv.ends_with("\r\n")) << "records whole";
    // The next case opens the same channel on a file in another folder.
    zqx2csv::resetChannelsForTesting(0, 1);
  }
}

TEST_F(ModelChangesDuringRun, StepsAppendedByTheWriterAreNoFault) {
  TempDir dir;
  const auto modelPath = dir / "model.zqx";
  writeModelFile(dir / "longer.zqx", modelOf(2, Steps + 10));
  // The same model as it stood Steps steps in: its header counted Steps.
  writeModelFile(modelPath, modelOf(2, Steps));
  const std::string first = readFile(modelPath);
  zqx2csv::openChannel(zqx2csv::variableCsvChannel(1), (dir / "out.csv").string(), zqx2csv::OpenStatus::Unknown);
  zqx2csv::RunConfig config;
  config.variableIndices = {2};
  config.segmentNumbers = {2};
  const zqx::ModelFile file(modelPath);
  zqx2csv::ModelInventory inventory;
  inventory.stepCount = file.stepCount();

  // The file is briefly empty here, but nothing reads it until the extraction starts on the next
  // line.
  writeInPlace(modelPath, readFile(dir / "longer.zqx"));
  const RunEnd end = capture([&] { zqx2csv::extractSeries(config, inventory, file, hooks()); });
  EXPECT_FALSE(end.ended) << end.standardError;
  // This run returns normally, so the test closes the channels itself before it reads the file.
  zqx2csv::closeAllChannels(false);
  const std::string csv = readFile(dir / "out.csv");
  EXPECT_EQ(csv.find("NaN"), std::string::npos);
  std::size_t records = 0;
  // Counts line ends, stepping over both bytes of each pair found.
  for (std::size_t at = csv.find("\r\n"); at != std::string::npos; at = csv.find("\r\n", at + 2)) ++records;
  EXPECT_EQ(records, std::size_t{Steps} + 1) << "the header and a record for every step counted at the open";
}

}  // namespace
}  // namespace zqxtest
