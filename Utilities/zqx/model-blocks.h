// Block reads of a model file (replaced by the library's own block reads).
#pragma once

#include <span>

#include "zqxread/model-file.h"

namespace zqxtool {

// Fills `out` one step after another, each step's segments together, so `out` must hold
// segmentCount * stepCount values. The counters are 64-bit so that a range ending at INT32_MAX
// still ends the loop; a count of 0 writes nothing.
inline void readBlock(const zqx::ModelFile& file, std::int32_t variable, std::int32_t firstSegment,
                      std::int32_t segmentCount, std::int32_t firstStep, std::int32_t stepCount, std::span<float> out) {
  std::size_t at = 0;
  for (std::int64_t t = firstStep; t < std::int64_t{firstStep} + stepCount; ++t) {
    for (std::int64_t s = firstSegment; s < std::int64_t{firstSegment} + segmentCount; ++s) {
      out[at++] = file.value(variable, static_cast<std::int32_t>(s), static_cast<std::int32_t>(t));
    }
  }
}

// Times are stored from out[0], whatever firstStep is.
inline void readStepTimes(const zqx::ModelFile& file, std::int32_t firstStep, std::int32_t stepCount,
                          std::span<double> out) {
  for (std::int32_t t = 0; t < stepCount; ++t) out[static_cast<std::size_t>(t)] = file.stepTime(static_cast<std::int32_t>(firstStep + t));
}

}  // namespace zqxtool
