// SPDX-License-Identifier: MIT
// The eleven reader operations over one current file per process, a thin
// layer over the handle-based reader. The current handle is swapped under a
// mutex; each thread keeps its own reference to the handle it last used and
// takes a new one only when an open has changed the current file (one atomic
// load a call), so an open in one thread never pulls the file from under a
// read in another, and the per-value calls stay cheap.
#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <stdexcept>
#include <string_view>

#include "zqxread/field-text.h"
#include "reader-handle.h"
#include "zqxread/zqxread.h"
#include "zqxread/zqxreader.h"

namespace {

// A current file: its handle, closed when the last thread lets go of it, and
// the reader itself for the per-value calls.
struct CurrentFile {
  CurrentFile(zqx_reader* h, std::shared_ptr<const zqx::detail::OpenReader> r) : handle(h), reader(std::move(r)) {}
  ~CurrentFile() { zqx_reader_close(handle); }
  CurrentFile(const CurrentFile&) = delete;
  CurrentFile& operator=(const CurrentFile&) = delete;
  zqx_reader* handle;
  std::shared_ptr<const zqx::detail::OpenReader> reader;
};

std::mutex currentMutex;
std::shared_ptr<const CurrentFile> currentHandle;
std::atomic<std::uint64_t> currentGeneration{0};

struct ThreadView {
  std::uint64_t generation = ~std::uint64_t{0};
  std::shared_ptr<const CurrentFile> handle;
};
thread_local ThreadView threadView;

// The current file as this thread sees it; valid until this thread's next call.
// A replaced file closes once every thread that used it has made another call
// (or ended).
const CurrentFile* currentFile() {
  if (currentGeneration.load(std::memory_order_acquire) != threadView.generation) {
    std::lock_guard lock(currentMutex);
    threadView.handle = currentHandle;
    threadView.generation = currentGeneration.load(std::memory_order_relaxed);
  }
  return threadView.handle.get();
}

const zqx_reader* current() {
  const CurrentFile* file = currentFile();
  return file == nullptr ? nullptr : file->handle;
}

// False when there was no memory to hold the new file, which is then closed.
[[nodiscard]] bool makeCurrent(zqx_reader* reader) {
  std::shared_ptr<const CurrentFile> next;
  if (reader != nullptr) {
    try {
      next = std::make_shared<const CurrentFile>(reader, zqx::detail::findReader(reader));
    } catch (const std::bad_alloc&) {
      zqx_reader_close(reader);
      return false;
    }
  }
  {
    std::lock_guard lock(currentMutex);
    currentHandle.swap(next);
    currentGeneration.fetch_add(1, std::memory_order_release);
  }
  current();  // the opening thread lets go of the replaced file at once
  return true;
}

// A quiet NaN with the sign bit clear, for numbers the file does not hold.
constexpr float MissingValue = std::bit_cast<float>(0x7FC00000u);
constexpr double MissingTime = std::bit_cast<double>(0x7FF8000000000000ull);

// The file name of a fixed-width name field: its text before the first NUL,
// without leading and trailing blanks.
std::string fileNameOfField(const char* field, std::int32_t length) {
  if (field == nullptr || length <= 0) return {};
  return std::string(zqx::nameInField(std::string_view(field, static_cast<std::size_t>(length))));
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
  (void)makeCurrent(nullptr);  // a failed open leaves no current file
  if (mode == nullptr || *mode != 1) {
    put(status, int32_t{ZQX_OPEN_CANNOT_OPEN});
    return;
  }
  const std::string fileName = fileNameOfField(name, nameLength);
  if (fileName.empty()) {
    put(status, int32_t{ZQX_OPEN_CANNOT_OPEN});
    return;
  }
  int opened = ZQX_OPEN_CANNOT_OPEN;
  zqx_reader* reader = zqx_reader_open(fileName.c_str(), &opened);
  if (!makeCurrent(reader)) opened = ZQX_OPEN_CANNOT_OPEN;
  put(status, static_cast<int32_t>(opened));
}

void GetReferenceDate(int32_t* year, int32_t* month, int32_t* day, int32_t* hour, int32_t* minute,
                      int32_t* second) {
  int32_t date[6] = {0, 0, 0, 0, 0, 0};
  if (const zqx_reader* reader = current()) {
    zqx_reader_reference_date(reader, &date[0], &date[1], &date[2], &date[3], &date[4], &date[5]);
  }
  put(year, date[0]);
  put(month, date[1]);
  put(day, date[2]);
  put(hour, date[3]);
  put(minute, date[4]);
  put(second, date[5]);
}

void GetSegmentCount(int32_t* count) {
  int32_t n = 0;
  if (const zqx_reader* reader = current()) zqx_reader_counts(reader, &n, nullptr, nullptr);
  put(count, n);
}

void GetStepCount(int32_t* count) {
  int32_t n = 0;
  if (const zqx_reader* reader = current()) zqx_reader_counts(reader, nullptr, nullptr, &n);
  put(count, n);
}

void GetVariableCount(int32_t* count) {
  int32_t n = 0;
  if (const zqx_reader* reader = current()) zqx_reader_counts(reader, nullptr, &n, nullptr);
  put(count, n);
}

void GetStartTime(double* time) {
  double t = MissingTime;
  if (const zqx_reader* reader = current()) zqx_reader_time_span(reader, &t, nullptr);
  put(time, t);
}

void GetEndTime(double* time) {
  double t = MissingTime;
  if (const zqx_reader* reader = current()) zqx_reader_time_span(reader, nullptr, &t);
  put(time, t);
}

void GetVariableName(const int32_t* variable, char* name, int32_t nameLength) {
  char stored[ZQX_TEXT_BYTES + 1];
  const zqx_reader* reader = current();
  if (reader && variable != nullptr && zqx_reader_variable_name(reader, *variable, stored, sizeof stored) == ZQX_OK) {
    copyField(std::string_view(stored, ZQX_TEXT_BYTES), name, nameLength);
  }
}

void GetVariableText2(const int32_t* variable, char* text, int32_t textLength) {
  char stored[ZQX_TEXT_BYTES + 1];
  const zqx_reader* reader = current();
  if (reader && variable != nullptr &&
      zqx_reader_variable_description(reader, *variable, stored, sizeof stored) == ZQX_OK) {
    copyField(std::string_view(stored, ZQX_TEXT_BYTES), text, textLength);
  }
}

void ReadStepTime(const int32_t* step, double* time) {
  double t = MissingTime;
  const zqx_reader* reader = current();
  // A step that is not there and a failed read both give the NaN.
  if (reader && step != nullptr && zqx_reader_step_times(reader, *step, 1, &t, 1) != ZQX_OK) t = MissingTime;
  put(time, t);
}

void ReadValue(const int32_t* variable, const int32_t* segment, const int32_t* step, float* value,
               int32_t* status) {
  // The per-value call of the extraction loops: straight to the file's value,
  // without the handle call's message on every refusal.
  const CurrentFile* open = currentFile();
  float v = MissingValue;
  int32_t result = ZQX_OUT_OF_RANGE;
  const zqx::ModelFile* file = open ? &open->reader->file : nullptr;
  if (file && variable != nullptr && segment != nullptr && step != nullptr && file->holdsVariable(*variable) &&
      file->holdsSegment(*segment) && file->holdsStep(*step)) {
    try {
      v = file->value(*variable, *segment, *step);
      result = ZQX_OK;
    } catch (const std::exception&) {
      result = ZQX_READ_FAILED;  // the number is in the file, but reading it failed
    }
  }
  put(value, v);
  put(status, result);
}

}  // extern "C"
