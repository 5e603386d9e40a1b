// SPDX-License-Identifier: MIT
// The CSV files of a run, written out once: their names, and every record's
// layout with the numbers that follow from it (the bytes before the values,
// the width of a value field, how many values a record holds before the rest
// go on in the next records). The program's record writers, its header and
// summary writers, and the tool's check, control-file and workbook commands
// all take them from here, so no reader re-types what the writer writes.
#pragma once

#include <cstddef>
#include <string_view>

namespace zqx2csv {

inline constexpr std::string_view SummaryFileName = "SummaryStats.csv";
// A zone file is named by this prefix followed by the whole stored CSV name,
// folder part included.
inline constexpr std::string_view ZoneFileNamePrefix = "Zone-";
// The CSV name of selected variable i when the control file names none:
// the prefix, i, then the suffix ("Var1.csv").
inline constexpr std::string_view DefaultCsvNamePrefix = "Var";
inline constexpr std::string_view CsvNameSuffix = ".csv";

// A record group: a lead, then value fields each followed by a comma. A group
// of more than `perRecord` values goes on in records of `perRecord` values
// each (the layout's reversion); every record ends in CR LF.
struct ValuesRecordFormat {
  std::string_view layout;     // as the general layout executor takes it
  std::string_view valueEdit;  // the edit descriptor of a value: "F15.5"
  std::size_t leadBytes;       // the items before the first value, their commas included
  std::size_t valueWidth;      // the width of valueEdit
  std::size_t perRecord;

  constexpr std::size_t valueFieldBytes() const { return valueWidth + 1; }
  // The records of a group of `values` values: one also when there is none.
  constexpr std::size_t records(std::size_t values) const {
    return values <= perRecord ? 1 : (values + perRecord - 1) / perRecord;
  }
  // The bytes of the group, every CR LF included.
  constexpr std::size_t bytes(std::size_t values) const {
    return leadBytes + values * valueFieldBytes() + 2 * records(values);
  }
};

// The first record of a variable file and of a zone file: the variable's
// name, then the selected segment numbers or the zone numbers.
inline constexpr ValuesRecordFormat CsvHeaderRecord{"(A30,',',200(I5,','))", "I5", 31, 5, 200};
// A step of a variable file: its date "MM/DD/YYYY" and clock "HH:MM:SS",
// then the values at the selected segments.
inline constexpr ValuesRecordFormat DatedValuesRecord{"(A10,' ',A8,',',200(F15.5,','))", "F15.5", 20, 15, 200};
// A step of a zone file: the model time, then the zone averages.
inline constexpr ValuesRecordFormat TimedValuesRecord{"(F15.5,',',100(F15.5,','))", "F15.5", 16, 15, 100};

// SummaryStats.csv. A mean block: a header of the variables' names after the
// place word, then a row per segment or zone: its number and the means.
inline constexpr ValuesRecordFormat SegmentMeanHeaderRecord{"('Segment',',',30(A30,','))", "A30", 8, 30, 30};
inline constexpr ValuesRecordFormat ZoneMeanHeaderRecord{"('Zone',',',30(A30,','))", "A30", 5, 30, 30};
inline constexpr ValuesRecordFormat MeanRowRecord{"(I5,',',100(F15.5,','))", "F15.5", 6, 15, 100};
// A percentile block: a header of the percents after the place word and
// "Variable", then a row per variable and place: the place's number, the
// variable's name and its percentiles.
inline constexpr ValuesRecordFormat SegmentPercentileHeaderRecord{"('Segment',',','Variable',',',100(I3,','))", "I3",
                                                                  17, 3, 100};
inline constexpr ValuesRecordFormat ZonePercentileHeaderRecord{"('Zone',',','Variable',',',100(I3,','))", "I3", 14,
                                                               3, 100};
inline constexpr ValuesRecordFormat PercentileRowRecord{"(I5,',',A30,',',20(F10.5,','))", "F10.5", 37, 10, 20};
// The width of the segment or zone number that leads every summary row.
inline constexpr std::size_t SummaryPlaceWidth = 5;
// The blocks' titles, and the record of five blanks that stands between two
// blocks, each written free-form (so with a blank before it).
inline constexpr std::string_view SegmentMeanTitle = "Mean";
inline constexpr std::string_view SegmentPercentileTitle = "Percentiles";
inline constexpr std::string_view ZoneMeanTitle = "Zone Mean";
inline constexpr std::string_view ZonePercentileTitle = "Zone Percentiles";
inline constexpr std::string_view SummaryBlockSeparator = "     ";

}  // namespace zqx2csv
