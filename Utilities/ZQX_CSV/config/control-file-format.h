// The control file: its channel, its name, and the comment lines that the
// set-up dialogue writes before each value. Readers never look at comments.
#pragma once

#include <string_view>

#include "records/channel-units.h"

namespace zqx2csv {

inline constexpr std::string_view ControlFileName = "ZQX2CSV.CTL";

inline constexpr std::string_view ModelFileNameComment = "====== ZQXFILE Name to Process";
inline constexpr std::string_view VariableCountComment =
    "====== Number of Variables to Extract from ZQXFILE";
inline constexpr std::string_view VariableIndicesComment =
    "====== Index Number of Variable Numbers Determine by Looking at ZQXFile in TRUXL 1 to the "
    "Number Above";
inline constexpr std::string_view VolumeVariableComment =
    "====== Index Number for Volume Variable in ZQXFILE used to calculate Volume weighted Averages";
inline constexpr std::string_view SegmentCountComment = "====== Number of Segments to extract";
inline constexpr std::string_view SegmentNumbersComment =
    "====== Segment Number to extract, 1 to number of segments to extract";
inline constexpr std::string_view ZoneCountComment =
    "====== Number of Zones to Define, combines a series of segments into 1 zone result";
inline constexpr std::string_view ZoneSegmentCountComment =
    "====== Number of Segments in Zone being defined";
inline constexpr std::string_view ZoneSegmentsComment =
    "====== Segment numbers included in current zone 1 to number of segments in zone";
inline constexpr std::string_view CsvNamesFlagComment =
    "====== Enter 1 if CSV File Names are Provided Below";
inline constexpr std::string_view CsvFileNamesComment =
    "====== CSV File Names for each of the variables being extracted (line 4))";
inline constexpr std::string_view PercentilesComment = "===== Calculate Percentiles (Y or N)";

// The value of the CSV-names flag that announces CSV file names.
inline constexpr int CsvNamesFollow = 1;

}  // namespace zqx2csv
