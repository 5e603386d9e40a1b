// SPDX-License-Identifier: MIT
// Reading a control file into the run configuration.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/run-config.h"

namespace zqx2csv {

// Where each value of a control file was read: the number of the line its
// read ended on, and, while reading, what is being read and the last line
// taken before it, so a failed read can be placed in the file.
struct ControlFileLines {
  std::string_view reading;    // what the read under way is for ("the number of variables")
  std::int64_t lastLine = 0;   // the line the last completed read ended on
  std::int64_t modelFileName = 0;
  std::vector<std::int64_t> variableIndices;
  std::int64_t volumeVariableIndex = 0;
  std::vector<std::int64_t> segmentNumbers;
  std::vector<std::vector<std::int64_t>> zoneSegments;
  std::vector<std::int64_t> csvFileNames;
  std::int64_t percentiles = 0;
  // The counts as read, with their lines (a count below 1 gives an empty list).
  struct Count {
    std::int32_t value = 0;
    std::int64_t line = 0;
  };
  Count variableCount;
  Count segmentCount;
  Count zoneCount;
  std::vector<Count> zoneSegmentCounts;
};

// Reads the control file connected to the control-file channel, from its
// first line, block by block: comment lines are read whole and ignored, counts
// and numbers are free-form integers, names are whole lines, the percentile
// answer is one free-form character. Nothing is validated; a count below 1
// gives an empty list. Any read failure (the file ends early, a letter where
// an integer belongs) ends the run through the error report. When `lines` is
// given, it follows the reading.
RunConfig readControlFile(ControlFileLines* lines = nullptr);

// What a read that must not end the run came to.
struct ControlFileReading {
  bool read = false;    // the file was read whole into the configuration
  std::string failure;  // else the message its error report would give
};

// As readControlFile, for a caller that goes on after a failed read (zqx
// check, zqx ctl): the failure is returned, not reported, and `config` is
// left as it was. The files of the channel table are completed and closed,
// as a report would complete them.
[[nodiscard]] ControlFileReading tryReadControlFile(RunConfig& config, ControlFileLines* lines = nullptr);

}  // namespace zqx2csv
