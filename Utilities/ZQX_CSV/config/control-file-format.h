// SPDX-License-Identifier: MIT
// The control file: its channel, its name, and its format written out once,
// as the rows of {comment, field} that the reader, the writer, the set-up
// dialogue and the tools built on them follow. Readers never look at comments.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "records/channel-units.h"

namespace zqx2csv {

inline constexpr std::string_view ControlFileName = "ZQX2CSV.CTL";

// The value of the CSV-names flag that announces CSV file names.
inline constexpr int CsvNamesFollow = 1;

// What the line or lines after a comment hold.
enum class ControlField : std::uint8_t {
  ModelFileName,       // a name line
  VariableCount,       // a free-form integer
  VariableNumbers,     // VariableCount integer lines
  VolumeVariable,      // a free-form integer
  SegmentCount,        // a free-form integer
  SegmentNumbers,      // SegmentCount integer lines
  ZoneCount,           // a free-form integer; the zone rows follow it once per zone
  ZoneSegmentCount,    // per zone: a free-form integer
  ZoneSegmentNumbers,  // per zone: ZoneSegmentCount integer lines
  CsvNamesFlag,        // a free-form integer; CsvNamesFollow announces the names
  CsvFileNames,        // only after the flag CsvNamesFollow: VariableCount name lines
  PercentileAnswer,    // one free-form character
};

struct ControlFileRow {
  std::string_view comment;  // the comment line before the value, as written
  ControlField field;
  std::string_view reading;  // what a read of the value is for, in messages
};

// The rows in file order; the two zone rows repeat once per zone.
inline constexpr std::array<ControlFileRow, 12> ControlFileRows = {{
    {"====== ZQXFILE Name to Process", ControlField::ModelFileName, "the model file name"},
    {"====== Number of Variables to Extract from ZQXFILE", ControlField::VariableCount, "the number of variables"},
    {"====== Index Number of Variable Numbers Determine by Looking at ZQXFile in TRUXL 1 to the Number Above",
     ControlField::VariableNumbers, "a variable number"},
    {"====== Index Number for Volume Variable in ZQXFILE used to calculate Volume weighted Averages",
     ControlField::VolumeVariable, "the volume variable number"},
    {"====== Number of Segments to extract", ControlField::SegmentCount, "the number of segments"},
    {"====== Segment Number to extract, 1 to number of segments to extract", ControlField::SegmentNumbers,
     "a segment number"},
    {"====== Number of Zones to Define, combines a series of segments into 1 zone result", ControlField::ZoneCount,
     "the number of zones"},
    {"====== Number of Segments in Zone being defined", ControlField::ZoneSegmentCount,
     "the number of segments in a zone"},
    {"====== Segment numbers included in current zone 1 to number of segments in zone",
     ControlField::ZoneSegmentNumbers, "a segment number of a zone"},
    {"====== Enter 1 if CSV File Names are Provided Below", ControlField::CsvNamesFlag, "the CSV names flag"},
    {"====== CSV File Names for each of the variables being extracted (line 4))", ControlField::CsvFileNames,
     "a CSV file name"},
    {"===== Calculate Percentiles (Y or N)", ControlField::PercentileAnswer, "the percentile answer"},
}};

// The row of a field.
constexpr const ControlFileRow& controlFileRow(ControlField field) {
  return ControlFileRows[static_cast<std::size_t>(field)];
}

// The zone rows: written after the zone count, once per zone, not in the run of rows.
constexpr bool repeatsPerZone(ControlField field) {
  return field == ControlField::ZoneSegmentCount || field == ControlField::ZoneSegmentNumbers;
}

constexpr bool rowsFollowTheirFields() {
  for (std::size_t i = 0; i < ControlFileRows.size(); ++i)
    if (static_cast<std::size_t>(ControlFileRows[i].field) != i) return false;
  return true;
}
static_assert(rowsFollowTheirFields());

}  // namespace zqx2csv
