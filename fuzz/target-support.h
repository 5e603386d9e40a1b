// SPDX-License-Identifier: MIT
// Shared by the fuzz targets: the end of a run turned into an exception, the
// channels reset around every input, and scratch files for the input bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "run/run-end.h"

namespace zqxfuzz {

// Thrown by the run's end in place of ending the process: the error report
// and the orderly stop are ordinary outcomes of an input, not crashes.
using RunEnded = zqx2csv::RunEnded;

// Starts one input: puts a throwing run's end in force (once), disconnects every channel, and
// routes console input to `consoleInputFd` (or nothing) and console output to
// /dev/null.
void beginInput(int consoleInputFd = -1);

// Ends one input: disconnects every channel without writing.
void endInput();

// A file descriptor whose content is the given bytes, positioned at its start.
// The caller closes it.
int memoryFile(const std::uint8_t* data, std::size_t size);

// A path in this process's own scratch directory (created once).
std::string scratchPath(std::string_view name);

// Writes what a target found, beyond its artifact, to standard error and to
// "<name>-PID.txt" in the folder ZQXFUZZ_FINDINGS names (a fuzz run closes
// standard error); written before the target aborts.
void writeFinding(std::string_view name, std::string_view text);

// Replaces the named scratch file with the given bytes; returns its path.
std::string writeScratchFile(std::string_view name, const std::uint8_t* data, std::size_t size);

}  // namespace zqxfuzz
