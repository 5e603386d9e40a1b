// A stand-in for the reader library in the model tests: the executable's own
// definitions of the reader operations take the place of the shared library's.
// It logs every call and answers from a small description of a model file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zqxtest {

struct ScriptedModel {
  std::int32_t openStatus = 0;
  std::int32_t steps = 0;
  std::int32_t variables = 0;
  std::int32_t segments = 0;
  std::int32_t year = 2000, month = 1, day = 1;
  // Calls in order: "Open", "ReferenceDate", ..., "Name 2", "Time 3",
  // "Value 2 5 3" (variable, segment, step).
  std::vector<std::string> calls;
};

// The model the operations answer from; reset it at the start of each test.
ScriptedModel& scriptedModel();

// The value the stand-in gives for (variable, segment, step), and the step time.
float scriptedValue(std::int32_t variable, std::int32_t segment, std::int32_t step);
double scriptedStepTime(std::int32_t step);

}  // namespace zqxtest
