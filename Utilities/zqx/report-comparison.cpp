// SPDX-License-Identifier: MIT
// The comparison sections of zqx report, from the same reading, pairing and
// extraction as zqx compare.
#include "report-comparison.h"

#include <iostream>

#include "compare/comparison-pictures.h"
#include "control-run.h"
#include "platform/utf8-names.h"
#include "zqxread/model-file.h"

namespace zqxtool {

// The pictures of a comparison with measurements or with a second run; empty without one.
std::string comparisonSections(const CommandLine& commandLine, const zqxreport::ReportSource& source,
                               const zqxreport::ReportContent& content) {
  const auto observed = commandLine.option("observed");
  // A second operand counts as a run only beside a control file; with a selection from options
  // controlPath is empty.
  const bool secondRun = source.controlPath.size() > 0 && commandLine.operands.size() == 2;
  if (!observed && (commandLine.option("window") || commandLine.option("tolerance")))
    throw UsageError("--window and --tolerance go with --observed");
  if (observed && secondRun) throw UsageError("--observed goes with one run");
  if (observed) {
    // The rule keeps its own defaults for whichever of the two options is not given.
    zqxcompare::PairingRule rule;
    if (const auto tolerance = commandLine.option("tolerance")) rule.tolerance = zqxcompare::parseDuration("tolerance", *tolerance);
    if (const auto window = commandLine.option("window")) rule.window = zqxcompare::parseDuration("window", *window);
    // The lambda lets file be const and built in place, while a failure to open still becomes a
    // CommandError.
    const zqx::ModelFile file = [&] {
      try {
        return zqx::ModelFile(zqx::platform::pathFromUtf8(source.modelPath));
      } catch (const zqx::OpenError& error) {
        throw CommandError(error.what());
      }
    }();
    const zqxcompare::MeasuredRun measured = zqxcompare::measureRun(file, *observed, rule, std::nullopt);
    // Problems with measurements do not stop the report. They go to standard error because
    // standard output may be carrying the page.
    for (const std::string& problem : measured.set.problems) std::cerr << "zqx report: " << problem << "\n";
    return zqxcompare::measuredSections(content, file, measured, *observed, rule.window > 0.0);
  }
  if (!secondRun) return {};
  // RunSource takes the control path first, unlike ReportSource.
  zqxcompare::RunSource a{source.controlPath, source.modelPath, source.config};
  const zqxcompare::RunSource b = runFromControlFile(commandLine.operands[1]);
  // The first run is extracted again because content holds only reduced lines and statistics, not
  // the full series.
  const zqxcompare::ExtractedRun runA = zqxcompare::extractRun(a);
  const zqxcompare::ExtractedRun runB = zqxcompare::extractRun(b);
  // This has to precede the difference, which pairs the series of both runs.
  zqxcompare::requireSameSelection(a, b, runA, runB);
  return zqxcompare::runDifferenceSections(content, runA, runB, a.controlPath, b.controlPath);
}

}  // namespace zqxtool
