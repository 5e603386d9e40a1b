// SPDX-License-Identifier: MIT
// The progress line of the long zqx commands: zqx2csv's own line on standard error, drawn only on a terminal.
#pragma once

#include <cstdint>
#include <string>

#include "progress-line.h"

namespace zqxtool {

// Shows "<command>, step N of TOTAL (P%), about ... left" while the work runs;
// the line is erased when the work ends, by finish() or by leaving the scope.
class Progress {
 public:
  Progress(const std::string& command, std::uint64_t totalSteps) {
    zqx2csv::beginProgressPhase(command + ", step", static_cast<std::int64_t>(totalSteps));
  }
  ~Progress() { zqx2csv::endProgress(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void show(std::uint64_t stepsDone) { zqx2csv::advanceProgress(static_cast<std::int64_t>(stepsDone)); }
  void finish() { zqx2csv::endProgress(); }
};

}  // namespace zqxtool
