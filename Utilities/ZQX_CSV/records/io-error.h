// SPDX-License-Identifier: MIT
// The failures of record operations, reported through the run's end: the
// report names the operation and the channel it failed on.
#pragma once

#include <string>
#include <string_view>

#include "run/run-end.h"

namespace zqx2csv {

enum class IoOperation { Read, Write, Open };

// Channel number used in the report for an in-memory record ("UNIT=INTERNAL").
inline constexpr int InternalChannel = -1;

// Completes the open files (quietly), writes the three-line report
// "? ZQX2CSV Runtime Error:" / "? <message>" / "? <OP>(UNIT=<n>,..." and
// ends the run with exit status 255 (see RunEnd::report).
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

// The text reported for an operating-system error number (see raiseSystemError).
std::string systemErrorText(int errorNumber, std::string_view path);

}  // namespace zqx2csv
