// SPDX-License-Identifier: MIT
// What zqx report adds for a comparison: with --observed, the measured
// stations; with a second control file, both runs and their difference.
#pragma once

#include <string>

#include "command-line.h"
#include "report/report-content.h"

namespace zqxtool {

// The sections' HTML, empty without a comparison. Throws UsageError for
// options that do not go together, CommandError when the work fails.
std::string comparisonSections(const CommandLine& commandLine, const zqxreport::ReportSource& source,
                               const zqxreport::ReportContent& content);

}  // namespace zqxtool
