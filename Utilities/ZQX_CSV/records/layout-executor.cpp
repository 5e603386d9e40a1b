// SPDX-License-Identifier: MIT
// Executing record layouts and building free-form records.
#include "records/layout-executor.h"

#include <cstring>
#include <new>

#include "records/edit-output.h"

namespace zqx2csv {

namespace {

// Record buffers grow in steps of this many bytes.
constexpr std::size_t RecordBufferStep = 8192;

}  // namespace

namespace {

// Storage larger than this is given back after its record.
constexpr std::size_t MaxKeptBytes = std::size_t{1} << 20;

}  // namespace

RecordBuffer::RecordBuffer(RecordSink& sink) : sink_(sink), kept_(sink.keptStorage()) {
  if (kept_ != nullptr && kept_->inUse) kept_ = nullptr;  // a write within a write keeps nothing
  if (kept_ == nullptr) return;
  kept_->inUse = true;
  if (kept_->data != nullptr) {
    data_ = kept_->data.get();
    capacity_ = kept_->capacity;
  }
}

RecordBuffer::~RecordBuffer() {
  if (kept_ != nullptr) {
    kept_->inUse = false;
    if (kept_->capacity > MaxKeptBytes) {
      kept_->data.reset();
      kept_->capacity = 0;
    }
    return;
  }
  if (data_ != inline_.data()) delete[] data_;
}

void RecordBuffer::grow(std::size_t needed) {
  std::size_t capacity = capacity_ * 2;
  if (capacity < needed) capacity = needed;
  capacity = (capacity + RecordBufferStep - 1) / RecordBufferStep * RecordBufferStep;
  char* data = new (std::nothrow) char[capacity];
  if (data == nullptr) sink_.fail(message::BufferAllocationFailed);
  std::memcpy(data, data_, size_);
  if (kept_ != nullptr) {
    kept_->data.reset(data);  // gives back the storage it held before, if any
    kept_->capacity = capacity;
  } else if (data_ != inline_.data()) {
    delete[] data_;
  }
  data_ = data;
  capacity_ = capacity;
}

char* RecordBuffer::claim(std::size_t count) {
  // Every quantity here stays below MaxRecordLength + the largest field, far
  // from overflowing size_t.
  const std::size_t needed = size_ + pendingBlanks_ + count;
  if (needed > MaxRecordLength) sink_.fail(message::RecordTooLong);
  if (needed > capacity_) grow(needed);
  if (pendingBlanks_ != 0) {
    std::memset(data_ + size_, ' ', pendingBlanks_);
    size_ += pendingBlanks_;
    pendingBlanks_ = 0;
  }
  char* out = data_ + size_;
  size_ += count;
  return out;
}

void RecordBuffer::append(std::string_view characters) {
  char* out = claim(characters.size());
  if (characters.size() == 1) {
    *out = characters[0];  // the "," of every CSV value
  } else if (!characters.empty()) {
    std::memcpy(out, characters.data(), characters.size());
  }
}

void RecordBuffer::skip(std::size_t count) {
  // Blanks at the very end are never written; only a position beyond the
  // longest record is an error, and only once something follows it.
  pendingBlanks_ = count > MaxRecordLength || pendingBlanks_ + count > MaxRecordLength
                       ? MaxRecordLength + 1
                       : pendingBlanks_ + count;
}

LayoutExecutor::LayoutExecutor(const RecordLayout& layout, RecordSink& sink)
    : elements_(layout.elements().data()),
      elementCount_(static_cast<int>(layout.elements().size())),
      reversionPoint_(layout.reversionPoint()),
      reversionTakesItems_(layout.reversionTakesItems()),
      sink_(sink),
      record_(sink) {
  if (!layout.error().empty()) sink_.fail(layout.error());
  advance();
}

// Executes elements from the current one until a data field (which waits for
// an item) or the end of the layout.
void LayoutExecutor::advance() {
  while (index_ < elementCount_) {
    const LayoutElement& element = elements_[index_];
    switch (element.kind) {
      case LayoutElement::Kind::IntegerField:
      case LayoutElement::Kind::RealField:
      case LayoutElement::Kind::TextField:
        fieldRepeatsLeft_ = element.count;
        return;
      case LayoutElement::Kind::Skip:
        record_.skip(static_cast<std::size_t>(element.width));
        break;
      case LayoutElement::Kind::Literal:
        record_.append(element.text);
        break;
      case LayoutElement::Kind::RecordEnd:
        sink_.record(record_.characters());
        record_.clear();
        break;
      case LayoutElement::Kind::GroupStart:
        groupCounters_[static_cast<std::size_t>(element.depth)] = element.count;
        break;
      case LayoutElement::Kind::GroupEnd:
        if (--groupCounters_[static_cast<std::size_t>(element.depth)] > 0) {
          index_ = element.partner + 1;
          continue;
        }
        break;
    }
    ++index_;
  }
}

void LayoutExecutor::item(const OutputItem& value) {
  if (index_ >= elementCount_) {
    // The layout is used up and an item remains: the record is complete, and
    // a new one begins at the reversion point.
    if (!reversionTakesItems_) sink_.fail(message::NoDataField);
    sink_.record(record_.characters());
    record_.clear();
    index_ = reversionPoint_;
    advance();
  }
  renderField(elements_[index_], value);
  if (--fieldRepeatsLeft_ == 0) {
    ++index_;
    advance();
  }
}

void LayoutExecutor::finish() {
  sink_.record(record_.characters());
  record_.clear();
}

void LayoutExecutor::renderField(const LayoutElement& field, const OutputItem& value) {
  char* out = record_.claim(static_cast<std::size_t>(field.width));
  using Kind = OutputItem::Kind;
  switch (field.kind) {
    case LayoutElement::Kind::IntegerField:
      if (value.kind == Kind::Integer) return editInteger(out, field.width, value.integer);
      break;
    case LayoutElement::Kind::RealField:
      if (value.kind == Kind::Real32) return editReal32(out, field.width, field.decimals, value.real32);
      if (value.kind == Kind::Real64) return editReal64(out, field.width, field.decimals, value.real64);
      break;
    case LayoutElement::Kind::TextField:
      if (value.kind == Kind::Text) return editText(out, field.width, value.text);
      break;
    default:
      break;
  }
  // An item of another kind than its field cannot be shown in it.
  editAsterisks(out, field.width);
}

void renderFormatted(RecordSink& sink, const RecordLayout& layout, std::span<const OutputItem> items) {
  LayoutExecutor executor(layout, sink);
  for (const OutputItem& value : items) executor.item(value);
  executor.finish();
}

void renderFreeForm(RecordSink& sink, std::span<const OutputItem> items) {
  RecordBuffer record(sink);
  record.append(" ");
  bool previousWasText = false;
  bool first = true;
  for (const OutputItem& value : items) {
    switch (value.kind) {
      case OutputItem::Kind::Text:
        // Consecutive texts are joined; any other neighbour gets one blank.
        if (!first && !previousWasText) record.append(" ");
        record.append(value.text);
        break;
      case OutputItem::Kind::Integer: {
        record.append(value.integer < 0 ? " " : "  ");
        char digits[11];
        editInteger(digits, 11, value.integer);
        std::string_view text(digits, 11);
        text.remove_prefix(text.find_first_not_of(' '));
        record.append(text);
        break;
      }
      case OutputItem::Kind::Real32:
      case OutputItem::Kind::Real64: {
        // Not written by the program itself: shown like an integer item, as
        // the F15.5 text without its leading blanks.
        char field[15];
        if (value.kind == OutputItem::Kind::Real32)
          editReal32(field, 15, 5, value.real32);
        else
          editReal64(field, 15, 5, value.real64);
        std::string_view text(field, 15);
        const std::size_t start = text.find_first_not_of(' ');
        text.remove_prefix(start == std::string_view::npos ? text.size() : start);
        record.append(text.starts_with('-') ? " " : "  ");
        record.append(text);
        break;
      }
    }
    previousWasText = value.kind == OutputItem::Kind::Text;
    first = false;
  }
  sink.record(record.characters());
}

}  // namespace zqx2csv
