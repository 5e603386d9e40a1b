// SPDX-License-Identifier: MIT
// Execution of a parsed record layout against a list of items, and building of
// free-form records. Complete records go to a RecordSink, so the rendering is
// the same whether the records end up on a channel, in a text variable or in a
// test.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

#include "records/output-item.h"
#include "records/record-layout.h"
#include "records/run-time-messages.h"

namespace zqx2csv {

// Storage that record buffers keep from one record to the next, owned by
// whoever the records are written for (a channel keeps one), so that writing
// long records allocates once. One buffer uses it at a time.
struct RecordStorage {
  std::unique_ptr<char[]> data;
  std::size_t capacity = 0;
  bool inUse = false;
};

// Receives each completed record of a write (its characters, no terminator),
// and the failures of the write.
class RecordSink {
 public:
  virtual void record(std::string_view characters) = 0;
  // Ends the write with a run-time error message; must not return.
  [[noreturn]] virtual void fail(std::string_view message) = 0;
  // The storage the sink keeps for long records; none by default.
  virtual RecordStorage* keptStorage() { return nullptr; }

 protected:
  ~RecordSink() = default;
};

// A record under construction: its characters, and blanks passed over by nX
// that are written only when a later character follows them. Storage grown
// past the inline part is kept in the sink's storage for its next record.
class RecordBuffer {
 public:
  explicit RecordBuffer(RecordSink& sink);
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;
  ~RecordBuffer();

  // Room for `count` characters at the current position (pending blanks
  // written first); the caller fills all of them.
  char* claim(std::size_t count);
  void append(std::string_view characters);
  void skip(std::size_t count);
  std::string_view characters() const { return {data_, size_}; }
  void clear() {
    size_ = 0;
    pendingBlanks_ = 0;
  }

 private:
  void grow(std::size_t needed);

  RecordSink& sink_;
  RecordStorage* kept_;  // the sink's storage, while this buffer uses it
  std::array<char, 512> inline_;  // short records need no allocation; filled before read
  char* data_ = inline_.data();
  std::size_t size_ = 0;
  std::size_t capacity_ = inline_.size();
  std::size_t pendingBlanks_ = 0;
};

// One formatted write in progress. Interpretation starts at the layout's first
// element; each item() renders one item into the next data field; finish()
// writes the last record. Literals, nX, "/" and group ends are executed as
// soon as they are reached, up to the next data field or the layout's end.
class LayoutExecutor {
 public:
  LayoutExecutor(const RecordLayout& layout, RecordSink& sink);
  LayoutExecutor(const LayoutExecutor&) = delete;
  LayoutExecutor& operator=(const LayoutExecutor&) = delete;

  void item(const OutputItem& value);
  void finish();

 private:
  void advance();
  void renderField(const LayoutElement& field, const OutputItem& value);

  const LayoutElement* elements_;
  int elementCount_;
  int reversionPoint_;
  bool reversionTakesItems_;
  RecordSink& sink_;
  RecordBuffer record_;
  int index_ = 0;
  int fieldRepeatsLeft_ = 0;
  std::array<int, MaxGroupDepth + 1> groupCounters_{};
};

// The records of writeFormatted and writeFreeForm, handed to a sink.
void renderFormatted(RecordSink& sink, const RecordLayout& layout, std::span<const OutputItem> items);
void renderFreeForm(RecordSink& sink, std::span<const OutputItem> items);

}  // namespace zqx2csv
