// The reader stand-in: every operation logs its call and answers from
// scriptedModel(). Names of variables the model holds are "Name<i>".
#include "scripted-reader.h"

#include <algorithm>
#include <cstring>

#include "zqxread/zqxread.h"

namespace zqxtest {

// Operations here append a line to the shared log and then fill the caller's output arguments.
// Fixed formulas supply the values and step times; the rest comes from scriptedModel() or is
// constant. The model is one static object, so a test that does not assign a fresh one still sees
// the calls of the test before it.
ScriptedModel& scriptedModel() {
  static ScriptedModel model;
  return model;
}

// The digits show the origin: variable 7, segment 3, step 2 gives 70302. Segment and step must
// stay below 100 to keep values distinct, since segment 1, step 101 equals segment 2, step 1.
float scriptedValue(std::int32_t variable, std::int32_t segment, std::int32_t step) {
  return static_cast<float>(variable * 10000 + segment * 100 + step);
}

// Multiples of 0.25 are exact in binary, so tests may compare them with ==.
double scriptedStepTime(std::int32_t step) { return 0.25 * step; }

}  // namespace zqxtest

using zqxtest::scriptedModel;

namespace {
void log(std::string call) { scriptedModel().calls.push_back(std::move(call)); }
}  // namespace

extern "C" {

void OpenModelFile(const char*, const int32_t* mode, int32_t* status, int32_t nameLength) {
  log("Open mode " + std::to_string(*mode) + " length " + std::to_string(nameLength));
  *status = scriptedModel().openStatus;
}
void GetReferenceDate(int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t* minute,
                      int32_t* second) {
  log("ReferenceDate");
  *year = scriptedModel().year;
  *month = scriptedModel().month;
  *day = scriptedModel().day;
  *hour = *minute = *second = 0;
}
void GetSegmentCount(int32_t* count) {
  log("SegmentCount");
  *count = scriptedModel().segments;
}
void GetStepCount(int32_t* count) {
  log("StepCount");
  *count = scriptedModel().steps;
}
void GetVariableCount(int32_t* count) {
  log("VariableCount");
  *count = scriptedModel().variables;
}
void GetStartTime(double* time) {
  log("StartTime");
  *time = 0.0;
}
void GetEndTime(double* time) {
  log("EndTime");
  *time = 1.0;
}
void GetVariableName(const int32_t* variable, char* name, int32_t nameLength) {
  log("Name " + std::to_string(*variable));
  // Odd variables get a name; even ones keep the field as the caller set it.
  if (*variable % 2 == 1) {
    const std::string text = "Name" + std::to_string(*variable);
    // Blanks fill the field first and no NUL is written: with a length of 30, Name3 is followed by
    // 25 blanks. A name longer than the field is cut at nameLength.
    std::memset(name, ' ', static_cast<std::size_t>(nameLength));
    std::memcpy(name, text.data(), std::min(text.size(), static_cast<std::size_t>(nameLength)));
  }
}
void GetVariableText2(const int32_t* variable, char*, int32_t) { log("Text " + std::to_string(*variable)); }
void ReadStepTime(const int32_t* step, double* time) {
  log("Time " + std::to_string(*step));
  *time = zqxtest::scriptedStepTime(*step);
}
void ReadValue(const int32_t* variable, const int32_t* segment, const int32_t* step, float* value,
               int32_t* status) {
  log("Value " + std::to_string(*variable) + " " + std::to_string(*segment) + " " + std::to_string(*step));
  *value = zqxtest::scriptedValue(*variable, *segment, *step);
  *status = 0;
}

}  // extern "C"
