// SPDX-License-Identifier: MIT
// The run-time error report and the orderly stop: the only two ways the run ends.
#pragma once

#include <string>
#include <string_view>

namespace zqx2csv {

enum class IoOperation { Read, Write, Open };

// Channel number used in the report for an in-memory record ("UNIT=INTERNAL").
inline constexpr int InternalChannel = -1;

// The one hook between the reporter and the files: it completes the files of
// the run before a report or the orderly end, so that every record written
// before it is whole on disk. The channel table installs it when it is set up;
// without it there is nothing to complete. With `reportFailures` (the orderly
// end) a failure met while completing ends the run with its own report;
// otherwise (a report is under way) it is passed over.
using OpenFilesCompletion = void (*)(bool reportFailures);
void setOpenFilesCompletion(OpenFilesCompletion completion);

// Where the report goes: the whole three-line text in one call. Standard
// error unless a sink is set; `zqx check` passes its own to read the report,
// and the program's driver one that first erases the progress line. It runs
// when storage may be gone: the program's own sinks allocate nothing.
class ReportSink {
 public:
  virtual void write(std::string_view report) = 0;

 protected:
  ~ReportSink() = default;
};
// Null: standard error.
void setReportSink(ReportSink* sink);

// Writes the whole text to standard error (the default sink's writing).
void writeToStandardError(std::string_view text);

// Completes the open files (quietly), writes the three-line report
// "? ZQX2CSV Runtime Error:" / "? <message>" / "? <OP>(UNIT=<n>,..." to standard
// error and ends the run with exit status 255.
[[noreturn]] void raiseRuntimeError(std::string_view message, IoOperation operation, int channel);

// As above with the header "System Error:" and the text for an operating-system
// error number (errno). `path` is the file concerned, used to tell a missing
// file from a missing path; it may be empty. A call cut short by an
// interruption (EINTR) is reported as the interruption.
[[noreturn]] void raiseSystemError(int errorNumber, std::string_view path, IoOperation operation,
                                   int channel);

// "Run interrupted": a signal ended the run (see zqx::platform::catchInterruptions). The
// exit status is the signal's customary one.
[[noreturn]] void raiseInterruption(IoOperation operation, int channel);

// "Runtime memory allocation fails": a table could not be obtained. No third line.
[[noreturn]] void raiseTableAllocationError();

// The orderly end: completes the open files, writes nothing, ends with
// `exitStatus` (0: the job is done; 1: it could not be
// started, after the console said why).
[[noreturn]] void stopRun(int exitStatus = 0);

// The text reported for an operating-system error number (see raiseSystemError).
std::string systemErrorText(int errorNumber, std::string_view path);

// Test and fuzzing hook: called with the exit status instead of ending the
// process, after the report is written and the channels are closed. The hook
// must not return (it may throw); if it does, the process ends as usual.
using RunEndHook = void (*)(int exitStatus);
void setRunEndHook(RunEndHook hook);

// Work running beside the main thread (the extraction's workers) is stopped
// through this, and waited for, before the run ends; null: none runs.
using BackgroundWorkStop = void (*)();
void setBackgroundWorkStop(BackgroundWorkStop stop);

}  // namespace zqx2csv
