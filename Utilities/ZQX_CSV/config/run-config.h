// The user's choices for the run, filled once by acquireRunConfig.
#pragma once

#include <cstdint>
#include <vector>

#include "records/name-field.h"

namespace zqx2csv {

struct RunConfig {
  NameField modelFileName = blankNameField();
  std::int32_t variableCount = 0;
  std::vector<std::int32_t> variableIndices;  // model variable numbers, in selection order
  std::int32_t volumeVariableIndex = 0;
  std::int32_t segmentCount = 0;
  std::vector<std::int32_t> segmentNumbers;
  std::int32_t zoneCount = 0;
  std::vector<std::int32_t> zoneSegmentCounts;
  // zoneSegments[z - 1] lists the segment numbers of zone z, any number of them.
  std::vector<std::vector<std::int32_t>> zoneSegments;
  // True when the control file or the dialogue supplied the CSV file names.
  // When false, csvFileNames holds the default names Var1.csv, Var2.csv, ...
  bool csvNamesGiven = false;
  std::vector<NameField> csvFileNames;      // one per selected variable
  std::vector<NameField> zoneCsvFileNames;  // "Zone-" + the CSV file name
  bool percentilesWanted = false;
};

// An answer means yes exactly when its character is "Y" or "y".
constexpr bool isYes(char answer) { return answer == 'Y' || answer == 'y'; }

// The zone CSV file name of a variable: "Zone-" followed by the whole stored
// CSV name field (its NUL included), cut to 180 characters, trailing blanks
// dropped and one more NUL placed when there is room. "Zone-" therefore lands
// in front of any directory part, and a name longer than 175 characters loses
// its end.
NameField zoneCsvFileNameFor(const NameField& csvFileName);

// The CSV file name of selected variable `position` (from 1) when the control
// file names none: "Var" followed by the position and ".csv".
NameField defaultCsvFileName(std::int32_t position);

}  // namespace zqx2csv
