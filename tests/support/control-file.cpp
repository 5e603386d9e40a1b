// SPDX-License-Identifier: MIT
// Test support: see control-file.h.
#include "support/control-file.h"

#include "support/run-program.h"

namespace zqxtest {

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

}  // namespace zqxtest
