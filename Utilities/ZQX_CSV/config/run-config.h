// SPDX-License-Identifier: MIT
// The user's choices for the run, filled once by acquireRunConfig.
#pragma once

#include <cstdint>
#include <vector>

#include "records/name-field.h"

namespace zqx2csv {

// Settled where it is read: each list holds exactly the entries its count in
// the control file called for (none for a count below 1), and every count the
// run uses is the size of its list.
struct RunConfig {
  NameField modelFileName = blankNameField();
  std::vector<std::int32_t> variableIndices;  // model variable numbers, in selection order
  std::int32_t volumeVariableIndex = 0;
  std::vector<std::int32_t> segmentNumbers;
  // zoneSegments[z - 1] lists the segment numbers of zone z, any number of them.
  std::vector<std::vector<std::int32_t>> zoneSegments;
  // True when the control file or the dialogue supplied the CSV file names.
  // When false, csvFileNames holds the default names Var1.csv, Var2.csv, ...
  bool csvNamesGiven = false;
  std::vector<NameField> csvFileNames;      // one per selected variable
  std::vector<NameField> zoneCsvFileNames;  // "Zone-" + the CSV file name
  bool percentilesWanted = false;

  // The lists come from 32-bit counts, so their sizes fit.
  std::int32_t variableCount() const { return static_cast<std::int32_t>(variableIndices.size()); }
  std::int32_t segmentCount() const { return static_cast<std::int32_t>(segmentNumbers.size()); }
  std::int32_t zoneCount() const { return static_cast<std::int32_t>(zoneSegments.size()); }
  bool zonesDefined() const { return !zoneSegments.empty(); }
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
