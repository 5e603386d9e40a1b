// End-to-end helpers: see run-fixture.h.
#include "e2e/run-fixture.h"

namespace zqxtest {

namespace {

std::string freeFormInteger(std::int32_t value) {
  return value < 0 ? " " + std::to_string(value) : "  " + std::to_string(value);
}

}  // namespace

std::string consoleLine(const std::string& text) { return " " + text + "\r\n"; }

std::string controlFileText(const ControlSettings& settings) {
  std::string text;
  const auto comment = [&](const std::string& line) { text += " " + line + "\r\n"; };
  const auto integer = [&](std::int32_t value) { text += " " + freeFormInteger(value) + "\r\n"; };
  const auto name = [&](const std::string& value) { text += nameLine(value) + "\r\n"; };

  comment("====== ZQXFILE Name to Process");
  name(settings.modelFileName);
  comment("====== Number of Variables to Extract from ZQXFILE");
  integer(static_cast<std::int32_t>(settings.variables.size()));
  comment("====== Index Number of Variable Numbers Determine by Looking at ZQXFile in TRUXL 1 to the "
          "Number Above");
  for (std::int32_t v : settings.variables) integer(v);
  comment("====== Index Number for Volume Variable in ZQXFILE used to calculate Volume weighted Averages");
  integer(settings.volumeVariable);
  comment("====== Number of Segments to extract");
  integer(static_cast<std::int32_t>(settings.segments.size()));
  comment("====== Segment Number to extract, 1 to number of segments to extract");
  for (std::int32_t s : settings.segments) integer(s);
  comment("====== Number of Zones to Define, combines a series of segments into 1 zone result");
  integer(static_cast<std::int32_t>(settings.zones.size()));
  for (const auto& zone : settings.zones) {
    comment("====== Number of Segments in Zone being defined");
    integer(static_cast<std::int32_t>(zone.size()));
    comment("====== Segment numbers included in current zone 1 to number of segments in zone");
    for (std::int32_t s : zone) integer(s);
  }
  comment("====== Enter 1 if CSV File Names are Provided Below");
  integer(settings.csvFileNames ? 1 : 0);
  if (settings.csvFileNames) {
    comment("====== CSV File Names for each of the variables being extracted (line 4))");
    for (const auto& csv : *settings.csvFileNames) name(csv);
  }
  comment("===== Calculate Percentiles (Y or N)");
  text += std::string(" ") + settings.percentileAnswer + "\r\n";
  return text;
}

std::string systemErrorReport(const std::string& message, const std::string& operation, int unit) {
  return "? System Error:\r\n? " + message + "\r\n? " + operation + "(UNIT=" + std::to_string(unit) +
         ",...\n";
}

}  // namespace zqxtest
