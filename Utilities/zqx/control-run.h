// SPDX-License-Identifier: MIT
// The run a control file describes, read as zqx2csv and 'zqx check' read it,
// for the commands that compare runs.
#pragma once

#include <string>

#include "compare/run-difference.h"

namespace zqxtool {

// The control file's selection and the model file it names. Throws
// CommandError with the line a control file stops being readable at.
zqxcompare::RunSource runFromControlFile(const std::string& path);

}  // namespace zqxtool
