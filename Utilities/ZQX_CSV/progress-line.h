// The progress of a long run, shown on a terminal: a phase, the step reached
// out of its total, and the time left.
#pragma once

#include <cstdint>
#include <string_view>

namespace zqx2csv {

void beginProgressPhase(std::string_view phase, std::int64_t total);
// Cheap enough to call once per step.
void advanceProgress(std::int64_t reached);
void endProgress();

}  // namespace zqx2csv
