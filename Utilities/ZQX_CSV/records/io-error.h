// The run-time error report and the orderly stop: the only two ways the run ends.
#pragma once

#include <string>
#include <string_view>

namespace zqx2csv {

enum class IoOperation { Read, Write, Open };

// Channel number used in the report for an in-memory record ("UNIT=INTERNAL").
inline constexpr int InternalChannel = -1;

// Completes and closes every connected channel, writes the three-line report
// "? ZQX2CSV Runtime Error:" / "? <message>" / "? <OP>(UNIT=<n>,..." to standard
// error and ends the run with exit status 255.
[[noreturn]] void raiseRuntimeError(std::string_view message, IoOperation operation, int channel);

// As above with the header "System Error:" and the text for an operating-system
// error number (errno). `path` is the file concerned, used to tell a missing
// file from a missing path; it may be empty.
[[noreturn]] void raiseSystemError(int errorNumber, std::string_view path, IoOperation operation,
                                   int channel);

// "Runtime memory allocation fails": a table could not be obtained. No third line.
[[noreturn]] void raiseTableAllocationError();

// The orderly end: completes and closes every connected channel, writes
// nothing, ends with `exitStatus` (0: the job is done; 1: it could not be
// started, after the console said why).
[[noreturn]] void stopRun(int exitStatus = 0);

// The text reported for an operating-system error number (see raiseSystemError).
std::string systemErrorText(int errorNumber, std::string_view path);

// Test and fuzzing hook: called with the exit status instead of ending the
// process, after the report is written and the channels are closed. The hook
// must not return (it may throw); if it does, the process ends as usual.
using RunEndHook = void (*)(int exitStatus);
void setRunEndHook(RunEndHook hook);

}  // namespace zqx2csv
