// SPDX-License-Identifier: MIT
// Every message the run can end with, and the limits of records, in one place:
// the channels, the layout parser and executor, the record reader and the
// model-file checks all report with these texts.
#pragma once

#include <cstddef>
#include <string_view>

#include "run/run-end.h"

namespace zqx2csv {

// The longest record a channel accepts, and the longest a layout may build.
inline constexpr std::size_t MaxRecordLength = 2147483647;

namespace message {

// Opening a channel.
inline constexpr std::string_view BadFileSpecification = "Bad file specification";
inline constexpr std::string_view NewForExistingFile = "Status 'NEW' specified for an existing file";
inline constexpr std::string_view AlreadyConnected = "File already connected to another unit";

// Using a channel.
inline constexpr std::string_view NotOpenForWrite = "File not open for write";
inline constexpr std::string_view NotOpenForRead = "File not open for read";
inline constexpr std::string_view NotConnected = "Unit not connected";
inline constexpr std::string_view BufferAllocationFailed = "Buffer allocation failed";
inline constexpr std::string_view RecordTooLong = "Attempt to write a record longer than specified record length";

// Formatted writes.
inline constexpr std::string_view NoDataField = "Format has no data field for the remaining items";
inline constexpr std::string_view FormatSyntaxError = "Syntax error in format";
inline constexpr std::string_view FormatGroupOverflow = "Format group table overflow";
inline constexpr std::string_view FormatTooLarge = "Format too large";

// Reading values.
inline constexpr std::string_view PastEndOfFile = "Attempt to read past end of file";
inline constexpr std::string_view IllegalNumericCharacter = "Illegal character in numeric input";
inline constexpr std::string_view IntegerOutOfRange = "Integer out of range in numeric input";
inline constexpr std::string_view InputRecordTooLong = "Input record too long";

// An interruption by a signal.
inline constexpr std::string_view RunInterrupted = "Run interrupted";

// Tables of the run: TableAllocationFailed, with the run's end (run/run-end.h).

}  // namespace message

}  // namespace zqx2csv
