// SPDX-License-Identifier: MIT
// The progress line: one line on standard error that shows how far a long
// phase of the run has come, drawn only when standard error is a terminal.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/phase-hooks.h"

namespace zqx2csv {

// Starts a phase of `total` steps. Its name, shown first on the line, ends
// with the unit counted ("Reading the model file, step"). When
// standard error is not a terminal, this and the calls below write nothing.
void beginProgressPhase(std::string_view phase, std::int64_t total);

// The phase has reached step `reached` of its total. Cheap enough to call once
// per step: the clock is read only every so many calls, and the line is
// redrawn a few times a second.
void advanceProgress(std::int64_t reached);

// Erases the line, so the console text that follows starts on a clean line.
void endProgress();

// The progress line as the phases' progress hook.
class ProgressLine final : public PhaseProgress {
 public:
  void begin(std::string_view phase, std::int64_t total) override { beginProgressPhase(phase, total); }
  void advance(std::int64_t reached) override { advanceProgress(reached); }
  void end() override { endProgress(); }
};

// Tests only: draw (or not) whatever standard error is, and read the clock
// through `clock` (nanoseconds) instead of the steady clock.
void setProgressForTesting(bool drawn, std::int64_t (*clock)());

}  // namespace zqx2csv
