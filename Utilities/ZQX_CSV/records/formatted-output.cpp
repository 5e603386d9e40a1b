// SPDX-License-Identifier: MIT
// Formatted, free-form and in-memory writes: the layout executor's records go
// to a channel (which adds CR LF) or into a text variable.
#include "records/formatted-output.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

#include "records/channels.h"
#include "records/io-error.h"
#include "records/layout-executor.h"

namespace zqx2csv {

namespace {

class ChannelSink final : public RecordSink {
 public:
  explicit ChannelSink(int channel) : channel_(channel) {}
  void record(std::string_view characters) override { writeRecord(channel_, characters); }
  RecordStorage* keptStorage() override { return recordStorageOf(channel_); }
  [[noreturn]] void fail(std::string_view message) override {
    raiseRuntimeError(message, IoOperation::Write, channel_);
  }

 private:
  int channel_;
};

// An in-memory record: the text variable itself. Characters fill it from the
// left, the rest stays blank, characters past its end are dropped, and it
// holds one record (later ones have nowhere to go and are dropped too).
class TextSink final : public RecordSink {
 public:
  explicit TextSink(std::span<char> target) : target_(target) {
    std::fill(target_.begin(), target_.end(), ' ');
  }
  void record(std::string_view characters) override {
    if (filled_) return;
    filled_ = true;
    const std::size_t count = std::min(characters.size(), target_.size());
    if (count != 0) std::memcpy(target_.data(), characters.data(), count);
  }
  [[noreturn]] void fail(std::string_view message) override {
    raiseRuntimeError(message, IoOperation::Write, InternalChannel);
  }

 private:
  std::span<char> target_;
  bool filled_ = false;
};

}  // namespace

void writeFormatted(int channel, const RecordLayout& layout, std::span<const OutputItem> items) {
  ChannelSink sink(channel);
  renderFormatted(sink, layout, items);
}

void writeFreeForm(int channel, std::span<const OutputItem> items) {
  ChannelSink sink(channel);
  renderFreeForm(sink, items);
}

void formatToText(std::span<char> target, const RecordLayout& layout, const OutputItem& item) {
  TextSink sink(target);
  renderFormatted(sink, layout, std::span<const OutputItem>(&item, 1));
}

struct FormattedWrite::State {
  State(int channel, const RecordLayout& layout) : sink(channel), executor(layout, sink) {}
  ChannelSink sink;
  LayoutExecutor executor;
  int uncaughtExceptions = std::uncaught_exceptions();
  bool finished = false;
};

FormattedWrite::FormattedWrite(int channel, const RecordLayout& layout) {
  static_assert(sizeof(State) <= StateBytes && alignof(State) <= alignof(std::max_align_t));
  state_ = new (storage_) State(channel, layout);
}

FormattedWrite::~FormattedWrite() {
  // A write left without finish() is completed, unless the scope is being
  // left by an exception (the run is ending through the error report).
  if (!state_->finished && std::uncaught_exceptions() == state_->uncaughtExceptions) {
    state_->finished = true;
    state_->executor.finish();
  }
  state_->~State();
}

void FormattedWrite::item(const OutputItem& value) { state_->executor.item(value); }

void FormattedWrite::finish() {
  if (state_->finished) return;
  state_->finished = true;
  state_->executor.finish();
}

}  // namespace zqx2csv
