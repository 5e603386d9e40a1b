// SPDX-License-Identifier: MIT
// The handle-based C reader: each call checks its handle and its arguments
// once, then hands the work to the file's own reads; exceptions become
// statuses here.
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "last-error.h"
#include "reader-handle.h"
#include "zqxread/zqxreader.h"

namespace {

using zqx::detail::OpenReader;
using zqx::detail::setLastError;

// Stores the message and hands the status back, so a refusal can be written as one return
// statement.
int fail(int status, std::string message) {
  setLastError(std::move(message));
  return status;
}

// Runs a read, turning what it throws into a status; the message names the call.
template <typename Read>
int guarded(const char* call, const zqx_reader* reader, Read read) {
  // Null is refused before the table lookup, so the caller can tell a forgotten open from a handle
  // that was already closed.
  if (reader == nullptr) return fail(ZQX_BAD_ARGUMENT, std::string(call) + ": a null reader handle");
  // Held for the whole call: a close from another thread frees the file only after it.
  const std::shared_ptr<const OpenReader> open = zqx::detail::findReader(reader);
  if (!open) return fail(ZQX_BAD_ARGUMENT, std::string(call) + ": a reader handle that is closed or was never opened");
  // The order of the handlers matters: std::out_of_range, std::invalid_argument and std::bad_alloc
  // all derive from std::exception, so the general handler must stay last or each of them would
  // come back as ZQX_READ_FAILED. The lambdas below rely on this mapping and choose their status
  // by the type they throw.
  try {
    read(open->file);
    // Success does not clear the stored message, so the error text means something only after a
    // status other than ZQX_OK.
    return ZQX_OK;
  } catch (const std::out_of_range& error) {
    return fail(ZQX_OUT_OF_RANGE, std::string(call) + ": " + error.what());
  } catch (const std::invalid_argument& error) {
    return fail(ZQX_BAD_ARGUMENT, std::string(call) + ": " + error.what());
  } catch (const std::bad_alloc&) {
    return fail(ZQX_NO_MEMORY, std::string(call) + ": out of memory");
  } catch (const std::exception& error) {
    return fail(ZQX_READ_FAILED, std::string(call) + ": " + error.what());
  }
}

// The caller's array must hold `needed` elements; only those are written.
template <typename T>
std::span<T> destination(const char* what, T* array, std::size_t capacity, std::int64_t needed) {
  // Tested before the cast, because -1 as a std::size_t would become the largest possible count.
  if (needed < 0) throw std::out_of_range(std::string("a negative count of ") + what);
  const auto count = static_cast<std::size_t>(needed);
  // A null array is accepted when nothing is to be written, so a request for zero steps needs no
  // buffer.
  if (array == nullptr && count > 0) throw std::invalid_argument(std::string("a null array of ") + what);
  if (capacity < count) {
    throw std::invalid_argument(std::string("the array of ") + what + " holds " + std::to_string(capacity) +
                                ", the request needs " + std::to_string(count));
  }
  // The span is cut to the request, not to the capacity: with room for 100 values and a request
  // for 12, the read is given 12 elements.
  return {array, count};
}

// Ranges are refused before the array is looked at: a request outside the
// file is out of range whatever array comes with it.
void requireRange(const char* what, std::int32_t first, std::int32_t count, std::int32_t held) {
  // Numbers start at 1 and the last one is first + count - 1. With 10 held, 8 and a count of 3
  // ends at 10 and passes, while a count of 4 ends at 11 and is refused. The sum is made in 64
  // bits, since 2147483647 with a count of 2 would overflow 32. A count of 0 passes for a first
  // number up to held + 1.
  if (count < 0 || first < 1 || std::int64_t{first} + count - 1 > held) {
    throw std::out_of_range(std::string(what) + " " + std::to_string(first) + " to " +
                            std::to_string(std::int64_t{first} + count - 1) + " not in 1.." + std::to_string(held));
  }
}

void requireVariable(const zqx::ModelFile& file, std::int32_t variable) {
  if (!file.holdsVariable(variable)) throw std::out_of_range("variable " + std::to_string(variable) + " is not in the file");
}

// The shared body of the name and description calls; the flag picks the field, and `call` puts the
// right function name into the message.
int copyText(const char* call, const zqx_reader* reader, std::int32_t variable, char* out, std::size_t capacity,
             bool description) {
  return guarded(call, reader, [&](const zqx::ModelFile& file) {
    // The size asked for is fixed and does not depend on the stored text, so a buffer that serves
    // one variable serves them all. The extra byte is for the terminating NUL.
    if (out == nullptr || capacity < ZQX_TEXT_BYTES + 1) {
      throw std::invalid_argument("the text buffer must hold " + std::to_string(ZQX_TEXT_BYTES + 1) + " bytes");
    }
    requireVariable(file, variable);
    // The field is held by value here: a name read on demand never refers into the file.
    const auto field = description ? file.variableDescription(variable) : file.variableName(variable);
    // The view points into `field`, which therefore has to stay alive until the copy is done.
    const std::string_view bytes = field.view();
    std::memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = '\0';
  });
}

}  // namespace

namespace zqx::detail {

// One table for the whole process, built at the first call; the language makes threads that arrive
// together wait until that is finished.
HandleTable<const OpenReader>& readerHandles() {
  // Never destroyed: a handle closed by another static's destructor at exit still finds its table.
  static auto* table = new HandleTable<const OpenReader>;
  return *table;
}

}  // namespace zqx::detail

extern "C" {

// Returns the handle, or null with the reason in the last error. It catches exceptions itself
// because guarded needs a handle that is already in the table. The status starts as
// ZQX_OPEN_CANNOT_OPEN, which is what a missing name, a lack of memory or an unforeseen exception
// reports.
zqx_reader* zqx_reader_open(const char* path, int* open_status) {
  int status = ZQX_OPEN_CANNOT_OPEN;
  zqx_reader* reader = nullptr;
  if (path == nullptr || *path == '\0') {
    setLastError("zqx_reader_open: no file name");
  } else {
    try {
      // The reader is fully built before it enters the table, and the status changes only after
      // that, so a throw from either step leaves a null handle and the failure status.
      reader = static_cast<zqx_reader*>(zqx::detail::readerHandles().add(std::make_shared<const OpenReader>(path)));
      status = ZQX_OPEN_OK;
    } catch (const zqx::OpenError& error) {
      status = static_cast<int>(error.status());
      setLastError(error.what());
    } catch (const std::bad_alloc&) {
      setLastError(std::string(path) + ": out of memory");
    } catch (const std::exception& error) {
      setLastError(std::string(path) + ": " + error.what());
    }
  }
  if (open_status != nullptr) *open_status = status;
  return reader;
}

// Null is ignored without a message. With no status to return, closing a handle twice shows only
// in the last error.
void zqx_reader_close(zqx_reader* reader) {
  if (reader == nullptr) return;
  // The file closes here, or when the last call still using it returns.
  if (!zqx::detail::readerHandles().remove(reader)) {
    setLastError("zqx_reader_close: a reader handle that is closed or was never opened");
  }
}

// Each output may be null, for callers that want a single count. When the handle is refused the
// lambda never runs and the outputs keep their values; GetSegmentCount and its siblings rely on
// that for their preset 0.
int zqx_reader_counts(const zqx_reader* reader, int32_t* segment_count, int32_t* variable_count, int32_t* step_count) {
  return guarded("zqx_reader_counts", reader, [&](const zqx::ModelFile& file) {
    if (segment_count != nullptr) *segment_count = file.segmentCount();
    if (variable_count != nullptr) *variable_count = file.variableCount();
    if (step_count != nullptr) *step_count = file.stepCount();
  });
}

int zqx_reader_reference_date(const zqx_reader* reader, int32_t* year, int32_t* month, int32_t* day, int32_t* hour,
                              int32_t* minute, int32_t* second) {
  return guarded("zqx_reader_reference_date", reader, [&](const zqx::ModelFile& file) {
    // The reference stays usable because guarded holds the open reader until the lambda has
    // returned.
    const zqx::DateTime& date = file.referenceDate();
    if (year != nullptr) *year = date.year;
    if (month != nullptr) *month = date.month;
    if (day != nullptr) *day = date.day;
    if (hour != nullptr) *hour = date.hour;
    if (minute != nullptr) *minute = date.minute;
    if (second != nullptr) *second = date.second;
  });
}

int zqx_reader_time_span(const zqx_reader* reader, double* start_time, double* end_time) {
  return guarded("zqx_reader_time_span", reader, [&](const zqx::ModelFile& file) {
    // As with the counts, a refused handle writes nothing, so the NaN preset by GetStartTime and
    // GetEndTime survives.
    if (start_time != nullptr) *start_time = file.startTime();
    if (end_time != nullptr) *end_time = file.endTime();
  });
}

int zqx_reader_variable_name(const zqx_reader* reader, int32_t variable, char* name, size_t capacity) {
  return copyText("zqx_reader_variable_name", reader, variable, name, capacity, false);
}

int zqx_reader_variable_description(const zqx_reader* reader, int32_t variable, char* description, size_t capacity) {
  return copyText("zqx_reader_variable_description", reader, variable, description, capacity, true);
}

int zqx_reader_step_times(const zqx_reader* reader, int32_t first_step, int32_t step_count, double* times,
                          size_t capacity) {
  return guarded("zqx_reader_step_times", reader, [&](const zqx::ModelFile& file) {
    requireRange("steps", first_step, step_count, file.stepCount());
    // The array is checked while the arguments are evaluated, so one that is null or too small is
    // refused before the read starts.
    file.readStepTimes(first_step, step_count, destination("times", times, capacity, step_count));
  });
}

int zqx_reader_value(const zqx_reader* reader, int32_t variable, int32_t segment, int32_t step, float* value) {
  return guarded("zqx_reader_value", reader, [&](const zqx::ModelFile& file) {
    // Only the pointer is checked here; the three numbers go on to file.value, and the type of
    // what it throws decides the status.
    if (value == nullptr) throw std::invalid_argument("a null value pointer");
    *value = file.value(variable, segment, step);
  });
}

int zqx_reader_read_block(const zqx_reader* reader, int32_t variable, int32_t first_segment, int32_t segment_count,
                          int32_t first_step, int32_t step_count, float* values, size_t capacity) {
  return guarded("zqx_reader_read_block", reader, [&](const zqx::ModelFile& file) {
    requireVariable(file, variable);
    requireRange("segments", first_segment, segment_count, file.segmentCount());
    requireRange("steps", first_step, step_count, file.stepCount());
    // Multiplied in 64 bits: 100000 segments over 50000 steps are 5000000000 values, more than an
    // int32_t can hold. Both factors are known not to be negative by now.
    const std::int64_t needed = std::int64_t{segment_count} * std::int64_t{step_count};
    file.readBlock(variable, first_segment, segment_count, first_step, step_count,
                   destination("values", values, capacity, needed));
  });
}

int zqx_reader_read_selection(const zqx_reader* reader, const int32_t* variables, size_t variable_count,
                              const int32_t* segments, size_t segment_count, int32_t first_step, int32_t step_count,
                              float* values, size_t capacity) {
  return guarded("zqx_reader_read_selection", reader, [&](const zqx::ModelFile& file) {
    // A null list with a count of 0 is let through as an empty list.
    if ((variables == nullptr && variable_count > 0) || (segments == nullptr && segment_count > 0)) {
      throw std::invalid_argument("a null list of variables or segments");
    }
    // Every number is checked before anything is read: the plan refuses one the file does not hold.
    const zqx::SelectionPlan plan =
        file.planSelection({variables, variable_count}, {segments, segment_count});
    // This must come before the casts of step_count below, which would turn a negative count into
    // a huge one.
    requireRange("steps", first_step, step_count, file.stepCount());
    const std::size_t perStep = plan.valuesPerStep();
    // Dividing avoids the overflow that multiplying first would hide. With a 32-bit size_t and
    // 100000 values per step the limit is 42949 steps, so 42950 is refused. The test for 0 keeps
    // an empty selection from dividing by zero.
    if (perStep != 0 && static_cast<std::size_t>(step_count) > SIZE_MAX / perStep) {
      throw std::invalid_argument("the block holds more values than memory can address");
    }
    const std::size_t needed = perStep * static_cast<std::size_t>(step_count);
    // The checks of destination are repeated here in std::size_t, because its signed 64-bit count
    // could not hold every product that passes the test above.
    if (values == nullptr && needed > 0) throw std::invalid_argument("a null array of values");
    if (capacity < needed) {
      throw std::invalid_argument("the array of values holds " + std::to_string(capacity) + ", the request needs " +
                                  std::to_string(needed));
    }
    file.readSelection(plan, first_step, step_count, {values, needed});
  });
}

int zqx_reader_read_series(const zqx_reader* reader, int32_t variable, int32_t segment, int32_t first_step,
                           int32_t step_count, float* values, size_t capacity) {
  return guarded("zqx_reader_read_series", reader, [&](const zqx::ModelFile& file) {
    requireVariable(file, variable);
    // A single segment is checked as a range of one: with 5 held, 5 passes, while 0 and 6 are
    // refused.
    requireRange("segments", segment, 1, file.segmentCount());
    requireRange("steps", first_step, step_count, file.stepCount());
    // One segment of one variable gives one value per step, so the step count is also the array
    // size needed.
    file.readSeries(variable, segment, first_step, step_count, destination("values", values, capacity, step_count));
  });
}

int zqx_reader_read_step(const zqx_reader* reader, int32_t step, float* values, size_t capacity) {
  return guarded("zqx_reader_read_step", reader, [&](const zqx::ModelFile& file) {
    if (!file.holdsStep(step)) throw std::out_of_range("step " + std::to_string(step) + " is not in the file");
    // A step is delivered as its whole record, so the size needed comes from the file's layout and
    // not from the caller.
    const auto needed = static_cast<std::int64_t>(file.layout().valuesPerRecord);
    file.readStepValues(step, destination("values", values, capacity, needed));
  });
}

// Returning normally from verifyUnchanged means ZQX_OK; anything it throws becomes a status and a
// message like any failed read.
int zqx_reader_verify_unchanged(const zqx_reader* reader) {
  return guarded("zqx_reader_verify_unchanged", reader, [](const zqx::ModelFile& file) { file.verifyUnchanged(); });
}

}  // extern "C"
