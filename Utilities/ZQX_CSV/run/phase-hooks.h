// SPDX-License-Identifier: MIT
// What the driver hands the phases: the run's end, with which a phase
// registers the work it runs beside the main thread, and the progress hook,
// through which a long phase shows how far it has come.
#pragma once

#include <cstdint>
#include <string_view>

#include "run/run-end.h"

namespace zqx2csv {

// How a long phase shows how far it has come. The driver supplies the
// progress line; a caller without one supplies NoProgress.
class PhaseProgress {
 public:
  // Starts a phase of `total` steps; its name ends with the unit counted
  // ("Reading the model file, step").
  virtual void begin(std::string_view phase, std::int64_t total) = 0;
  // The phase has reached step `reached`: called once per step, from the
  // main thread only.
  virtual void advance(std::int64_t reached) = 0;
  // The phase is over.
  virtual void end() = 0;

 protected:
  ~PhaseProgress() = default;
};

// Shows nothing.
class NoProgress final : public PhaseProgress {
 public:
  void begin(std::string_view, std::int64_t) override {}
  void advance(std::int64_t) override {}
  void end() override {}
};

struct PhaseHooks {
  RunEnd& runEnd;
  PhaseProgress& progress;
};

}  // namespace zqx2csv
