// The eleven reader operations over one current file per process.
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "zqxread/model-file.h"
#include "zqxread/zqxread.h"

namespace {

std::optional<zqx::ModelFile> currentFile;

// A quiet NaN with the sign bit clear, for numbers the file does not hold.
constexpr float MissingValue = std::bit_cast<float>(0x7FC00000u);
constexpr double MissingTime = std::bit_cast<double>(0x7FF8000000000000ull);

// The file name of a fixed-width name field: its text before the first NUL,
// without leading and trailing blanks.
std::string fileNameOfField(const char* field, std::int32_t length) {
  if (field == nullptr || length <= 0) return {};
  std::string_view text(field, static_cast<std::size_t>(length));
  text = text.substr(0, text.find('\0'));
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

void copyField(std::string_view stored, char* field, std::int32_t length) {
  if (field == nullptr || length <= 0) return;
  const auto width = static_cast<std::size_t>(length);
  // A longer field gets the 30 stored bytes then blanks; a shorter one the first bytes.
  const std::size_t copied = stored.size() < width ? stored.size() : width;
  std::memcpy(field, stored.data(), copied);
  std::memset(field + copied, ' ', width - copied);
}

template <typename T>
void put(T* out, T value) {
  if (out != nullptr) *out = value;
}

}  // namespace

extern "C" {

void OpenModelFile(const char* name, const int32_t* mode, int32_t* status, int32_t nameLength) {
  currentFile.reset();
  if (mode == nullptr || *mode != 1) {
    put(status, static_cast<int32_t>(zqx::OpenStatus::cannotOpen));
    return;
  }
  const std::string fileName = fileNameOfField(name, nameLength);
  if (fileName.empty()) {
    put(status, static_cast<int32_t>(zqx::OpenStatus::cannotOpen));
    return;
  }
  try {
    currentFile.emplace(fileName);
    put(status, static_cast<int32_t>(zqx::OpenStatus::opened));
  } catch (const zqx::OpenError& error) {
    put(status, static_cast<int32_t>(error.status()));
  } catch (const std::exception&) {
    put(status, static_cast<int32_t>(zqx::OpenStatus::cannotOpen));
  }
}

void GetReferenceDate(int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t* minute,
                      int32_t* second) {
  const zqx::DateTime date = currentFile ? currentFile->referenceDate() : zqx::DateTime{};
  put(year, date.year);
  put(month, date.month);
  put(day, date.day);
  put(hour, date.hour);
  put(minute, date.minute);
  put(second, date.second);
}

void GetSegmentCount(int32_t* count) { put(count, currentFile ? currentFile->segmentCount() : 0); }
void GetStepCount(int32_t* count) { put(count, currentFile ? currentFile->stepCount() : 0); }
void GetVariableCount(int32_t* count) { put(count, currentFile ? currentFile->variableCount() : 0); }
void GetStartTime(double* time) { put(time, currentFile ? currentFile->startTime() : MissingTime); }
void GetEndTime(double* time) { put(time, currentFile ? currentFile->endTime() : MissingTime); }

void GetVariableName(const int32_t* variable, char* name, int32_t nameLength) {
  if (currentFile && variable != nullptr && currentFile->holdsVariable(*variable)) {
    copyField(currentFile->variableName(*variable).view(), name, nameLength);
  }
}

void GetVariableText2(const int32_t* variable, char* text, int32_t textLength) {
  if (currentFile && variable != nullptr && currentFile->holdsVariable(*variable)) {
    copyField(currentFile->variableDescription(*variable).view(), text, textLength);
  }
}

void ReadStepTime(const int32_t* step, double* time) {
  if (currentFile && step != nullptr && currentFile->holdsStep(*step)) {
    try {
      put(time, currentFile->stepTime(*step));
      return;
    } catch (const std::exception&) {
      // A failed read gives the same NaN as a step that is not there.
    }
  }
  put(time, MissingTime);
}

void ReadValue(const int32_t* variable, const int32_t* segment, const int32_t* step, float* value,
               int32_t* status) {
  if (currentFile && variable != nullptr && segment != nullptr && step != nullptr &&
      currentFile->holdsVariable(*variable) && currentFile->holdsSegment(*segment) && currentFile->holdsStep(*step)) {
    try {
      put(value, currentFile->value(*variable, *segment, *step));
      put(status, int32_t{0});
    } catch (const std::exception&) {
      put(value, MissingValue);
      put(status, int32_t{2});  // the number is in the file, but reading it failed
    }
  } else {
    put(value, MissingValue);
    put(status, int32_t{1});
  }
}

}  // extern "C"
