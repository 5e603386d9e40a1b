// SPDX-License-Identifier: MIT
// The run's end: which one is in force, what it completes and stops before
// the end, and what the end is told.
#include "run/run-end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zqx2csv {
namespace {

// Keeps what happened, in order.
struct Events {
  // One list is shared by the sink, the files and the ending of a test, so comparing it checks
  // their order relative to each other, not just that each was called.
  std::vector<std::string> seen;
};

// Holds a reference to the list, so the Events must be declared before the sink and outlive it.
class KeptReport final : public ReportSink {
 public:
  explicit KeptReport(Events& events) : events_(events) {}
  void write(std::string_view report) override { events_.seen.push_back("report " + std::string(report)); }

 private:
  Events& events_;
};

class NotedFiles final : public OpenFiles {
 public:
  explicit NotedFiles(Events& events) : events_(events) {}
  void complete(bool reportFailures) override {
    events_.seen.push_back(reportFailures ? "complete, failures reported" : "complete quietly");
    // The flag is cleared before reporting because the report ends in a throw: nothing after it
    // runs, and a later orderly end would fail again.
    if (reportFailures && failOnce_) {
      failOnce_ = false;
      // Goes through the run end in force, not one handed in, so the test's own RunEnd must be the
      // last one made.
      RunEnd::current().report({SystemErrorHeader, "There is not enough space on the disk.", "WRITE", "20"});
    }
  }
  bool failOnce_ = false;

 private:
  Events& events_;
};

// Notes the end, then throws as endByThrowing does.
class NotedEnding final : public RunEnding {
 public:
  explicit NotedEnding(Events& events) : events_(events) {}
  void end(int exitStatus, const RunFailure* failure) override {
    // A null failure marks an orderly end; the suffix tells the two apart even where the exit
    // status would not.
    events_.seen.push_back("end " + std::to_string(exitStatus) + (failure != nullptr ? " after a failure" : ""));
    endByThrowing().end(exitStatus, failure);
  }

 private:
  Events& events_;
};

// Runs `action`, which must end the run; returns how it ended.
template <typename Action>
RunEnded endOf(Action action) {
  try {
    action();
  } catch (const RunEnded& ended) {
    return ended;
  }
  // Reached only when the action returned. The status -1 matches none of the statuses expected
  // below, so the caller's checks fail too.
  ADD_FAILURE() << "the run did not end";
  return RunEnded(-1, {});
}

TEST(RunEnd, TheLastMadeIsInForceUntilItGoes) {
  Events outerEvents, innerEvents;
  KeptReport outerSink(outerEvents), innerSink(innerEvents);
  const RunEnd outer(nullptr, &outerSink, &endByThrowing());
  {
    const RunEnd inner(nullptr, &innerSink, &endByThrowing());
    EXPECT_EQ(&RunEnd::current(), &inner);
    // The call names no run end, so the report landing in the inner sink shows which one was in
    // force.
    const RunEnded ended = endOf([] { raiseTableAllocationError(); });
    EXPECT_EQ(ended.exitStatus, 255);
    EXPECT_EQ(ended.message(), "Runtime memory allocation fails");
  }
  EXPECT_EQ(&RunEnd::current(), &outer);
  EXPECT_EQ(endOf([] { stopRun(1); }).exitStatus, 1);
  EXPECT_EQ(innerEvents.seen,
            std::vector<std::string>{"report ? ZQX2CSV Runtime Error:\r\n? Runtime memory allocation fails\r\n"});
  // The outer run end did end the run with status 1, but a plain stop writes no report.
  EXPECT_TRUE(outerEvents.seen.empty());
}

TEST(RunEnd, FilesAreCompletedBeforeTheReportAndTheWorkBesideStoppedBeforeTheEnd) {
  Events events;
  KeptReport sink(events);
  NotedFiles files(events);
  NotedEnding ending(events);
  RunEnd end(&files, &sink, &ending);
  int stops = 0;
  const auto stopWork = [](void* count) { ++*static_cast<int*>(count); };
  {
    // Registered and gone before any end; were it still known, the count below would be 2.
    const RunEnd::WorkBeside gone(end, stopWork, &stops);
  }
  const RunEnded ended = endOf([&] {
    const RunEnd::WorkBeside workers(end, stopWork, &stops);
    end.report({RuntimeErrorHeader, "Attempt to read past end of file", "READ", "5"});
  });
  EXPECT_EQ(ended.exitStatus, 255);
  EXPECT_EQ(ended.message(), "Attempt to read past end of file");
  EXPECT_EQ(stops, 1);  // the work whose scope had ended is not stopped
  EXPECT_EQ(events.seen,
            (std::vector<std::string>{
                "complete quietly",
                "report ? ZQX2CSV Runtime Error:\r\n? Attempt to read past end of file\r\n? READ(UNIT=5,...\n",
                "end 255 after a failure"}));

  // Registered again after an end: stopped at the next one.
  events.seen.clear();
  const RunEnded stopped = endOf([&] {
    const RunEnd::WorkBeside workers(end, stopWork, &stops);
    end.stop();
  });
  EXPECT_EQ(stopped.exitStatus, 0);
  EXPECT_EQ(stopped.message(), "");
  // One stop from the failure above and one from this orderly end.
  EXPECT_EQ(stops, 2);
  EXPECT_EQ(events.seen, (std::vector<std::string>{"complete, failures reported", "end 0"}));
}

TEST(RunEnd, AFailureWhileTheOrderlyEndCompletesTheFilesIsReportedOnce) {
  Events events;
  KeptReport sink(events);
  NotedFiles files(events);
  NotedEnding ending(events);
  RunEnd end(&files, &sink, &ending);
  files.failOnce_ = true;
  // stop() completes the files with failures reported; the failure raised there completes them
  // again quietly, writes the report and throws through both calls. The orderly "end 0" is
  // therefore never noted.
  const RunEnded ended = endOf([&] { end.stop(); });
  EXPECT_EQ(ended.exitStatus, 255);
  EXPECT_EQ(ended.message(), "There is not enough space on the disk.");
  EXPECT_EQ(events.seen,
            (std::vector<std::string>{
                "complete, failures reported", "complete quietly",
                "report ? System Error:\r\n? There is not enough space on the disk.\r\n? WRITE(UNIT=20,...\n",
                "end 255 after a failure"}));
  // The next report completes the files again: the last one is over.
  events.seen.clear();
  (void)endOf([] { raiseTableAllocationError(); });
  // After the clear, the first event must be the completion; a report that skipped the files would
  // come first instead.
  EXPECT_EQ(events.seen.front(), "complete quietly");
}

TEST(RunEnd, TheEndsMessageIsKeptInTheExceptionCutToItsRoom) {
  const std::string longMessage(2000, 'x');
  const RunEnded ended(255, longMessage);
  // Of the 2000 characters the first 512 remain; comparing whole strings checks both the length
  // and the content.
  EXPECT_EQ(ended.message(), longMessage.substr(0, 512));
}

}  // namespace
}  // namespace zqx2csv
