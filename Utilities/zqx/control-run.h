// SPDX-License-Identifier: MIT
// The run a control file describes, read as zqx2csv and 'zqx check' read it,
// for the commands that take a run's control file: report, compare and
// workbook.
#pragma once

#include <string>

#include "command-line.h"
#include "compare/run-difference.h"

namespace zqxtool {

// The control file a command names first, ZQX2CSV.CTL when it names none.
std::string controlFileOperand(const CommandLine& commandLine);

// The control file's selection and the model file it names. Throws
// CommandError with the line a control file stops being readable at.
zqxcompare::RunSource runFromControlFile(const std::string& path);

}  // namespace zqxtool
