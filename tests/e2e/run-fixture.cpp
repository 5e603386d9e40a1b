// SPDX-License-Identifier: MIT
// End-to-end helpers: see run-fixture.h.
#include "e2e/run-fixture.h"

#include "config/control-file-format.h"

namespace zqxtest {

namespace {

// A minus sign takes the place of the second blank, so digits start in the same column: 5 gives
// two blanks and "5", -5 gives one blank and "-5".
std::string freeFormInteger(std::int32_t value) {
  return value < 0 ? " " + std::to_string(value) : "  " + std::to_string(value);
}

}  // namespace

std::string consoleLine(const std::string& text) { return " " + text + "\r\n"; }

// Records are appended in call order, so the order below is the file's layout. Counts come from
// the list sizes and always agree with the numbers that follow; an empty list gives 0 and no
// number records.
std::string controlFileText(const ControlSettings& settings) {
  std::string text;
  // The wording comes from the program's own table, so these lines follow any change to it.
  const auto comment = [&](zqx2csv::ControlField field) {
    text += " " + std::string(zqx2csv::controlFileRow(field).comment) + "\r\n";
  };
  using zqx2csv::ControlField;
  const auto integer = [&](std::int32_t value) { text += " " + freeFormInteger(value) + "\r\n"; };
  const auto name = [&](const std::string& value) { text += nameLine(value) + "\r\n"; };

  comment(ControlField::ModelFileName);
  name(settings.modelFileName);
  comment(ControlField::VariableCount);
  integer(static_cast<std::int32_t>(settings.variables.size()));
  comment(ControlField::VariableNumbers);
  for (std::int32_t v : settings.variables) integer(v);
  comment(ControlField::VolumeVariable);
  integer(settings.volumeVariable);
  comment(ControlField::SegmentCount);
  integer(static_cast<std::int32_t>(settings.segments.size()));
  comment(ControlField::SegmentNumbers);
  for (std::int32_t s : settings.segments) integer(s);
  comment(ControlField::ZoneCount);
  integer(static_cast<std::int32_t>(settings.zones.size()));
  // Each zone repeats both headings: {{1, 3}} gives the count 2, then 1 and 3.
  for (const auto& zone : settings.zones) {
    comment(ControlField::ZoneSegmentCount);
    integer(static_cast<std::int32_t>(zone.size()));
    comment(ControlField::ZoneSegmentNumbers);
    for (std::int32_t s : zone) integer(s);
  }
  comment(ControlField::CsvNamesFlag);
  // A present but empty list still writes flag 1 and the heading, with no names after it.
  integer(settings.csvFileNames ? 1 : 0);
  if (settings.csvFileNames) {
    comment(ControlField::CsvFileNames);
    for (const auto& csv : *settings.csvFileNames) name(csv);
  }
  comment(ControlField::PercentileAnswer);
  text += std::string(" ") + settings.percentileAnswer + "\r\n";
  return text;
}

// The first two lines end in CR LF, the last in LF alone. "WRITE" and 6 give "? WRITE(UNIT=6,..."
// as the last line.
std::string systemErrorReport(const std::string& message, const std::string& operation, int unit) {
  return "? System Error:\r\n? " + message + "\r\n? " + operation + "(UNIT=" + std::to_string(unit) +
         ",...\n";
}

}  // namespace zqxtest
