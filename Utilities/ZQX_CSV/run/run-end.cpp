// SPDX-License-Identifier: MIT
// The end of the run: the report, assembled without storage, and the end.
#include "run/run-end.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"

namespace zqx2csv {

namespace {

// The report is assembled in a fixed buffer: it must work when storage is gone.
class ReportText {
 public:
  void add(std::string_view text) {
    const std::size_t take = std::min(text.size(), sizeof buffer_ - size_);
    std::memcpy(buffer_ + size_, text.data(), take);
    size_ += take;
  }
  std::string_view text() const { return {buffer_, size_}; }

 private:
  char buffer_[2048];
  std::size_t size_ = 0;
};

class ThrowRunEnded final : public RunEnding {
 public:
  void end(int exitStatus, const RunFailure* failure) override {
    throw RunEnded(exitStatus, failure != nullptr ? failure->message : std::string_view());
  }
};

std::atomic<RunEnd*> inForce{nullptr};

}  // namespace

RunEnded::RunEnded(int status, std::string_view message) noexcept
    : exitStatus(status), length_(std::min(message.size(), sizeof message_)) {
  if (length_ > 0) std::memcpy(message_, message.data(), length_);
}

RunEnding& endByThrowing() {
  static ThrowRunEnded ending;
  return ending;
}

RunEnd::RunEnd(OpenFiles* files, ReportSink* sink, RunEnding* ending) noexcept
    : files_(files), sink_(sink), ending_(ending), previous_(inForce.exchange(this)) {}

RunEnd::~RunEnd() {
  // Ends made in a nested scope end first; one that is not in force has
  // nothing to put back.
  RunEnd* self = this;
  (void)inForce.compare_exchange_strong(self, previous_);
}

RunEnd::RunEnd(NotInForce) noexcept : files_(nullptr), sink_(nullptr), ending_(nullptr), previous_(nullptr) {}

RunEnd& RunEnd::current() noexcept {
  static RunEnd fallback{NotInForce{}};
  RunEnd* end = inForce.load();
  return end != nullptr ? *end : fallback;
}

void RunEnd::report(const RunFailure& failure) {
  // Every open file is completed first, quietly: the records written before
  // the failure reach the disk wherever it has room. A failure met meanwhile
  // is passed over, and a report under way is not started again.
  if (!reporting_) {
    reporting_ = true;
    if (files_ != nullptr) files_->complete(false);
  }
  ReportText text;
  text.add("? ");
  text.add(failure.header);
  text.add("\r\n? ");
  text.add(failure.message);
  text.add("\r\n");
  if (!failure.operation.empty()) {
    text.add("? ");
    text.add(failure.operation);
    text.add("(UNIT=");
    text.add(failure.unit);
    text.add(",...\n");
  }
  if (sink_ != nullptr) {
    sink_->write(text.text());
  } else {
    writeToStandardError(text.text());
  }
  end(failure.exitStatus, &failure);
}

void RunEnd::stop(int exitStatus) {
  if (files_ != nullptr) files_->complete(true);
  end(exitStatus, nullptr);
}

void RunEnd::end(int exitStatus, const RunFailure* failure) {
  reporting_ = false;
  // No worker may run on while the process ends under it.
  while (work_ != nullptr) {
    WorkBeside* work = work_;
    work_ = work->previous_;
    work->stop_(work->work_);
  }
  if (ending_ != nullptr) ending_->end(exitStatus, failure);
  std::exit(exitStatus);
}

RunEnd::WorkBeside::WorkBeside(RunEnd& end, Stop stop, void* work) noexcept
    : end_(end), stop_(stop), work_(work), previous_(end.work_) {
  end.work_ = this;
}

RunEnd::WorkBeside::~WorkBeside() {
  // Already taken off when the run's end stopped it.
  if (end_.work_ == this) end_.work_ = previous_;
}

void raiseTableAllocationError() {
  RunEnd::current().report(TableAllocationFailure);
}

void stopRun(int exitStatus) { RunEnd::current().stop(exitStatus); }

void writeToStandardError(std::string_view text) {
  // Standard error is unbuffered: one raw write, resumed after short writes.
  (void)zqx::platform::writeToStandardError(text);
}

}  // namespace zqx2csv
