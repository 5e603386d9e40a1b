// SPDX-License-Identifier: MIT
// The C writer interface: a handle around ModelWriter, errors as -1 plus a
// message. Handles are checked at every call, so one closed twice or used
// after its close is refused instead of followed.
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>

#include "handle-table.h"
#include "last-error.h"
#include "platform/utf8-names.h"
#include "zqxread/model-writer.h"
#include "zqxread/zqxwrite.h"

namespace {

// Lock rules: `mutex` serialises the calls on one writer, so a caller that
// breaks the one-thread rule gets its calls one after the other, not a torn file.
struct OpenWriter {
  explicit OpenWriter(std::unique_ptr<zqx::ModelWriter> w) : writer(std::move(w)) {}
  std::mutex mutex;
  std::unique_ptr<zqx::ModelWriter> writer;
};

// The table is created on first use and never deleted, so it outlives static destructors, and a
// call made late in process exit still finds it. Writers left open are not closed by its teardown.
zqx::detail::HandleTable<OpenWriter>& writerHandles() {
  static auto* table = new zqx::detail::HandleTable<OpenWriter>;
  return *table;
}

void setError(std::string message) { zqx::detail::setLastError(std::move(message)); }

// Shared by the create and append calls. `make` runs inside the try, so an exception from the path
// conversion or the ModelWriter constructor becomes a message and a null return. The null check
// comes first because `make` converts `path` without looking.
template <typename Make>
zqx_writer* made(const char* path, Make make) {
  if (path == nullptr) {
    setError("no file name (a null path)");
    return nullptr;
  }
  try {
    // `make()` finishes before `add` is entered, so a constructor that throws leaves no handle
    // behind.
    return static_cast<zqx_writer*>(writerHandles().add(std::make_shared<OpenWriter>(make())));
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so its handler has to stay ahead of the general
    // one for this text to be used.
    setError("out of memory");
  } catch (const std::exception& error) {
    setError(error.what());
  }
  return nullptr;
}

// Runs `call` under the writer's mutex and turns its exceptions into -1. The caller's shared_ptr
// must last for the whole call, since it keeps the mutex and writer alive even if another thread
// closes the handle meanwhile.
template <typename Call>
int guardedOpen(const std::shared_ptr<OpenWriter>& open, Call call) {
  try {
    std::lock_guard lock(open->mutex);
    call(*open->writer);
    return 0;
  } catch (const std::bad_alloc&) {
    setError("out of memory");
  } catch (const std::exception& error) {
    setError(error.what());
  }
  return -1;
}

// Looks the handle up, then holds a shared reference until `call` is done. Every call on an open
// writer except the close goes through here.
template <typename Call>
int guarded(const zqx_writer* handle, Call call) {
  if (handle == nullptr) {
    setError("no writer (a null handle)");
    return -1;
  }
  const std::shared_ptr<OpenWriter> open = writerHandles().find(handle);
  if (!open) {
    setError("a writer handle that is closed or was never created");
    return -1;
  }
  return guardedOpen(open, call);
}

}  // namespace

extern "C" {

zqx_writer* zqx_writer_create(const char* path, int32_t segment_count, int32_t variable_count) {
  return zqx_writer_create_buffered(path, segment_count, variable_count, 0);
}

zqx_writer* zqx_writer_create_buffered(const char* path, int32_t segment_count, int32_t variable_count,
                                       size_t buffer_bytes) {
  // Capturing by reference works because `made` runs the lambda before it returns.
  return made(path, [&] {
    return std::make_unique<zqx::ModelWriter>(zqx::platform::pathFromUtf8(path), segment_count, variable_count, zqx::WriterOptions{buffer_bytes});
  });
}

zqx_writer* zqx_writer_open_append(const char* path, int32_t segment_count, int32_t variable_count,
                                   size_t buffer_bytes) {
  return made(path, [&] {
    // The AppendToExisting tag selects the constructor; otherwise the arguments match those of the
    // buffered create.
    return std::make_unique<zqx::ModelWriter>(zqx::AppendToExisting{}, zqx::platform::pathFromUtf8(path), segment_count, variable_count,
                                              zqx::WriterOptions{buffer_bytes});
  });
}

int zqx_writer_set_reference_date(zqx_writer* writer, int32_t year, int32_t month, int32_t day, int32_t hour,
                                  int32_t minute, int32_t second) {
  return guarded(writer, [&](zqx::ModelWriter& w) {
    w.setReferenceDate(zqx::DateTime{year, month, day, hour, minute, second});
  });
}

int zqx_writer_set_variable(zqx_writer* writer, int32_t variable, const char* name, size_t name_length,
                            const char* description, size_t description_length) {
  return guarded(writer, [&](zqx::ModelWriter& w) {
    // Null is accepted only with length 0: a null name with length 3 throws here, and `guarded`
    // turns that into -1 before the writer is touched.
    if ((name == nullptr && name_length > 0) || (description == nullptr && description_length > 0)) {
      throw zqx::WriteError("a null name or description with a nonzero length");
    }
    // Lengths decide where the texts end, not a terminator: "abcdef" with length 3 is passed as
    // "abc".
    w.setVariable(variable, std::string_view(name == nullptr ? "" : name, name_length),
                  std::string_view(description == nullptr ? "" : description, description_length));
  });
}

int zqx_writer_set_start_time(zqx_writer* writer, double time) {
  return guarded(writer, [&](zqx::ModelWriter& w) { w.setStartTime(time); });
}

int zqx_writer_set_end_time(zqx_writer* writer, double time) {
  return guarded(writer, [&](zqx::ModelWriter& w) { w.setEndTime(time); });
}

int zqx_writer_append_step(zqx_writer* writer, double time, const float* values, size_t value_count) {
  return guarded(writer, [&](zqx::ModelWriter& w) {
    // A null pointer with count 0 passes as an empty span. The count is in values, not bytes.
    if (values == nullptr && value_count > 0) throw zqx::WriteError("null values with a nonzero count");
    w.appendStep(time, std::span<const float>(values, value_count));
  });
}

int zqx_writer_append_step_f64(zqx_writer* writer, double time, const double* values, size_t value_count) {
  return guarded(writer, [&](zqx::ModelWriter& w) {
    if (values == nullptr && value_count > 0) throw zqx::WriteError("null values with a nonzero count");
    w.appendStep(time, std::span<const double>(values, value_count));
  });
}

int zqx_writer_flush(zqx_writer* writer) {
  return guarded(writer, [](zqx::ModelWriter& w) { w.flush(); });
}

int zqx_writer_sync(zqx_writer* writer) {
  // Differs from zqx_writer_flush only in the `true` handed to `flush`.
  return guarded(writer, [](zqx::ModelWriter& w) { w.flush(true); });
}

int zqx_writer_step_count(const zqx_writer* writer, int32_t* step_count) {
  return guarded(writer, [&](zqx::ModelWriter& w) {
    // On any failure the caller's variable is left as it was.
    if (step_count == nullptr) throw zqx::WriteError("a null step count pointer");
    *step_count = w.stepCount();
  });
}

int zqx_writer_close(zqx_writer* writer) {
  if (writer == nullptr) {
    setError("no writer (a null handle)");
    return -1;
  }
  // Only the first close finds the handle; the writer is freed when the last call using it returns.
  const std::shared_ptr<OpenWriter> open = writerHandles().remove(writer);
  if (!open) {
    setError("a writer handle that is closed or was never created");
    return -1;
  }
  // The handle has already left the table, so this goes straight to `guardedOpen`; a lookup would
  // fail. It waits for a call in progress to release the mutex. If `close` throws, the result is
  // -1 and the handle is still gone, so a second close reports a closed handle.
  return guardedOpen(open, [](zqx::ModelWriter& w) { w.close(); });
}

const char* zqx_writer_last_error(void) { return zqx::detail::lastErrorText(); }

}  // extern "C"
