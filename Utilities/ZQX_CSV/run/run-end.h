// SPDX-License-Identifier: MIT
// The end of the run: the error report and the orderly stop, the only two
// ways the run ends, held by one object that the driver makes.
#pragma once

#include <cstddef>
#include <string_view>

namespace zqx2csv {

inline constexpr int ErrorExitStatus = 255;
inline constexpr std::string_view RuntimeErrorHeader = "ZQX2CSV Runtime Error:";
inline constexpr std::string_view SystemErrorHeader = "System Error:";

namespace message {
// A table of the run could not be obtained.
inline constexpr std::string_view TableAllocationFailed = "Runtime memory allocation fails";
}  // namespace message

// A failure that ends the run, as its report gives it:
//   "? <header>" CR LF "? <message>" CR LF "? <operation>(UNIT=<unit>,..." LF
// with no third line when `operation` is empty.
struct RunFailure {
  std::string_view header = RuntimeErrorHeader;
  std::string_view message;
  std::string_view operation;  // "READ", "WRITE", "OPEN"; empty: no third line
  std::string_view unit;       // "5", "INTERNAL"
  int exitStatus = ErrorExitStatus;
};

// "Runtime memory allocation fails": a table could not be obtained. No third line.
inline constexpr RunFailure TableAllocationFailure{RuntimeErrorHeader, message::TableAllocationFailed, {}, {},
                                                   ErrorExitStatus};

// The files of the run: completed before a report or the orderly end, so
// that every record written before it is whole on disk. With
// `reportFailures` (the orderly end) a failure met while completing ends the
// run with its own report; otherwise (a report is under way) it is passed over.
class OpenFiles {
 public:
  virtual void complete(bool reportFailures) = 0;

 protected:
  ~OpenFiles() = default;
};

// Where the report goes: the whole text in one call. It runs when storage
// may be gone: the program's own sinks allocate nothing.
class ReportSink {
 public:
  virtual void write(std::string_view report) = 0;

 protected:
  ~ReportSink() = default;
};

// What ends the run once the report is written (`failure` is what it
// reported; null for the orderly end) and the files are completed. It must
// not return (it may throw); if it does, the process ends as usual.
class RunEnding {
 public:
  virtual void end(int exitStatus, const RunFailure* failure) = 0;

 protected:
  ~RunEnding() = default;
};

// The end of the run as an exception, for code that runs the program's parts
// inside a larger whole (the zqx tool, the tests, the fuzz targets): the
// failure's message is kept in the exception itself, so that no storage is
// needed to throw it.
class RunEnded {
 public:
  RunEnded(int exitStatus, std::string_view message) noexcept;
  int exitStatus;
  // The reported failure's message; empty for the orderly end.
  std::string_view message() const noexcept { return {message_, length_}; }

 private:
  char message_[512];
  std::size_t length_ = 0;
};

// The ending that throws RunEnded.
RunEnding& endByThrowing();

// The end of the run. While it lives it is the run's end in force (see
// current), in place of the one made before it, which it puts back when it
// goes.
class RunEnd {
 public:
  // `files` null: no file to complete; `sink` null: standard error;
  // `ending` null: the process exits.
  explicit RunEnd(OpenFiles* files = nullptr, ReportSink* sink = nullptr, RunEnding* ending = nullptr) noexcept;
  ~RunEnd();
  RunEnd(const RunEnd&) = delete;
  RunEnd& operator=(const RunEnd&) = delete;

  // The run's end in force: the one place from which code far below the
  // phases (a record writer, a table's allocation) ends the run. Without
  // one: standard error, no file to complete, and the process exits.
  static RunEnd& current() noexcept;

  // Completes the open files (quietly), writes the report of `failure` and
  // ends the run with its exit status.
  [[noreturn]] void report(const RunFailure& failure);

  // The orderly end: completes the open files, writes nothing, ends with
  // `exitStatus` (0: the job is done; 1: it could not be started, after the
  // console said why).
  [[noreturn]] void stop(int exitStatus = 0);

  // Work running beside the main thread (a phase's workers), stopped and
  // waited for before the run ends, so that no worker runs on while the
  // process ends under it. Registered for the life of this object.
  class WorkBeside {
   public:
    using Stop = void (*)(void* work);
    WorkBeside(RunEnd& end, Stop stop, void* work) noexcept;
    ~WorkBeside();
    WorkBeside(const WorkBeside&) = delete;
    WorkBeside& operator=(const WorkBeside&) = delete;

   private:
    friend class RunEnd;
    RunEnd& end_;
    Stop stop_;
    void* work_;
    WorkBeside* previous_;
  };

 private:
  struct NotInForce {};
  explicit RunEnd(NotInForce) noexcept;  // the fallback of current()
  [[noreturn]] void end(int exitStatus, const RunFailure* failure);

  OpenFiles* files_;
  ReportSink* sink_;
  RunEnding* ending_;
  RunEnd* previous_;
  WorkBeside* work_ = nullptr;
  bool reporting_ = false;
};

// TableAllocationFailure, through the run's end in force.
[[noreturn]] void raiseTableAllocationError();

// The orderly end through the run's end in force (see RunEnd::stop).
[[noreturn]] void stopRun(int exitStatus = 0);

// Writes the whole text to standard error (the default sink's writing).
void writeToStandardError(std::string_view text);

}  // namespace zqx2csv
