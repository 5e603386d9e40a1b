// SPDX-License-Identifier: MIT
// The report's pictures of a comparison, as HTML sections for the page: per
// station and variable the measured points over the computed series (with
// the window's range), a scatter of computed against measured with the 1:1
// line and the table of statistics; for two runs, both runs' series and
// their difference.
#pragma once

#include <string>

#include "compare/measured-run.h"
#include "compare/run-difference.h"
#include "report/report-content.h"
#include "zqxread/model-file.h"

namespace zqxcompare {

// Reads the computed series of every measured station from `file`.
std::string measuredSections(const zqxreport::ReportContent& content, const zqx::ModelFile& file,
                             const MeasuredRun& measured, const std::string& measurementsName, bool window);

// The runs' series in step order (before runDifferences sorts them).
std::string runDifferenceSections(const zqxreport::ReportContent& content, const ExtractedRun& a,
                                  const ExtractedRun& b, const std::string& nameA, const std::string& nameB);

}  // namespace zqxcompare
