// SPDX-License-Identifier: MIT
// Test support: see control-file.h.
#include "support/control-file.h"

#include <cstdint>

#include "config/control-file-format.h"
#include "support/config-text.h"
#include "support/run-program.h"

namespace zqxtest {

ControlSpec everyOutputControl() {
  ControlSpec spec;
  spec.variables = {2, 3};
  spec.volumeVariable = 1;
  spec.segments = {1, 3};
  spec.zones = {{1, 2}, {3}};
  spec.csvNames = {"a.csv", "b.csv"};
  spec.percentiles = true;
  return spec;
}

std::string controlFile(const ControlSpec& spec) {
  std::vector<std::string> lines;
  const auto add = [&lines](const std::string& line) { lines.push_back(line); };
  add("====== ZQXFILE Name to Process");
  add(spec.modelFile);
  add("====== Number of Variables to Extract from ZQXFILE");
  add(std::to_string(spec.variables.size()));
  add("====== Index Number of Variable Numbers");
  for (int v : spec.variables) add(std::to_string(v));
  add("====== Index Number for Volume Variable");
  add(std::to_string(spec.volumeVariable));
  add("====== Number of Segments to extract");
  add(std::to_string(spec.segments.size()));
  add("====== Segment Number to extract");
  for (int s : spec.segments) add(std::to_string(s));
  add("====== Number of Zones to Define");
  add(std::to_string(spec.zones.size()));
  for (const auto& zone : spec.zones) {
    add("====== Number of Segments in Zone being defined");
    add(std::to_string(zone.size()));
    add("====== Segment numbers included in current zone");
    for (int s : zone) add(std::to_string(s));
  }
  add("====== Enter 1 if CSV File Names are Provided Below");
  add(spec.csvNames.empty() ? "0" : "1");
  if (!spec.csvNames.empty()) {
    add("====== CSV File Names for each of the variables being extracted (line 4))");
    for (const auto& name : spec.csvNames) add(name);
  }
  add("===== Calculate Percentiles (Y or N)");
  add(spec.percentiles ? "Y" : "N");
  return crlf(lines);
}

namespace {

std::string freeFormInteger(std::int32_t value) {
  return value < 0 ? " " + std::to_string(value) : "  " + std::to_string(value);
}

}  // namespace

std::string dialogueControlFile(const ControlSpec& spec) {
  std::string text;
  const auto comment = [&](zqx2csv::ControlField field) {
    text += " " + std::string(zqx2csv::controlFileRow(field).comment) + "\r\n";
  };
  using zqx2csv::ControlField;
  const auto integer = [&](std::int32_t value) { text += " " + freeFormInteger(value) + "\r\n"; };
  const auto name = [&](const std::string& value) { text += nameLine(value) + "\r\n"; };

  comment(ControlField::ModelFileName);
  name(spec.modelFile);
  comment(ControlField::VariableCount);
  integer(static_cast<std::int32_t>(spec.variables.size()));
  comment(ControlField::VariableNumbers);
  for (std::int32_t v : spec.variables) integer(v);
  comment(ControlField::VolumeVariable);
  integer(spec.volumeVariable);
  comment(ControlField::SegmentCount);
  integer(static_cast<std::int32_t>(spec.segments.size()));
  comment(ControlField::SegmentNumbers);
  for (std::int32_t s : spec.segments) integer(s);
  comment(ControlField::ZoneCount);
  integer(static_cast<std::int32_t>(spec.zones.size()));
  for (const auto& zone : spec.zones) {
    comment(ControlField::ZoneSegmentCount);
    integer(static_cast<std::int32_t>(zone.size()));
    comment(ControlField::ZoneSegmentNumbers);
    for (std::int32_t s : zone) integer(s);
  }
  comment(ControlField::CsvNamesFlag);
  integer(spec.csvNames.empty() ? 0 : 1);
  if (!spec.csvNames.empty()) {
    comment(ControlField::CsvFileNames);
    for (const auto& csv : spec.csvNames) name(csv);
  }
  comment(ControlField::PercentileAnswer);
  text += spec.percentiles ? " Y\r\n" : " N\r\n";
  return text;
}

}  // namespace zqxtest
