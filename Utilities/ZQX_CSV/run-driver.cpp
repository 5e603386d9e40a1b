// SPDX-License-Identifier: MIT
// The phases of the run, in their fixed order.
#include "run-driver.h"

#include <new>
#include <string_view>
#include <vector>

#include "banner.h"
#include "config/acquire-run-config.h"
#include "model/extract-series.h"
#include "model/open-csv-files.h"
#include "model/run-listing.h"
#include "model/take-inventory.h"
#include "progress-line.h"
#include "records/channels.h"
#include "records/formatted-output.h"
#include "platform/interruptions.h"
#include "run/phase-hooks.h"
#include "run/run-end.h"
#include "stats/sorted-series.h"
#include "stats/summary-file.h"
#include "stats/zone-phase.h"

namespace platform = zqx::platform;

namespace zqx2csv {

namespace {

// Sends one message as a free-form record of a single item through the console output channel,
// unlike the report sink below, which writes to standard error directly.
void announce(std::string_view message) {
  writeFreeForm(ConsoleOutputChannel, {OutputItem(message)});
}

// The report starts on a line of its own: the progress line goes first.
class ReportAfterProgressLine final : public ReportSink {
 public:
  explicit ReportAfterProgressLine(ProgressLine& progress) : progress_(progress) {}
  void write(std::string_view report) override {
    progress_.end();
    writeToStandardError(report);
  }

 private:
  ProgressLine& progress_;
};

[[noreturn]] void runPhases(std::optional<std::string_view> controlFile, const PhaseHooks& hooks) {
  writeBanner();
  const RunConfig config = acquireRunConfig(controlFile);
  openCsvFiles(config);
  const OpenedModel model = takeInventory(config);
  const ModelInventory& inventory = model.inventory;
  printRunListing(config, inventory);
  const std::vector<std::string_view> variableNames = inventory.namesOf(config.variableIndices);
  ExtractedSeries extracted = extractSeries(config, inventory, model.file, hooks);
  const bool zonesDefined = config.zonesDefined();
  if (zonesDefined) writeZoneFiles(config, variableNames, extracted.stepTimes, extracted.zoneSeries, hooks);

  const SeriesMeans segmentMeans = meansOf(extracted.segmentSeries);
  const SeriesMeans zoneMeans = zonesDefined ? meansOf(extracted.zoneSeries) : SeriesMeans{};
  SeriesTable segmentPercentiles;
  SeriesTable zonePercentiles;
  if (config.percentilesWanted) {
    announce("Sorting Data, this could take awhile. . . . . .");
    // The values at the percentile positions of the sorted series are
    // selected without sorting; the series stay in their step order.
    segmentPercentiles = percentilesOfEverySeries(extracted.segmentSeries, hooks.progress);
    zonePercentiles = percentilesOfEverySeries(extracted.zoneSeries, hooks.progress);
    announce("Calculating Percentiles");
    announce("Calculating Summary Statistics and Writing CSV Files");
  }

  writeSummary(config, variableNames, {segmentMeans, zoneMeans, segmentPercentiles, zonePercentiles});
  hooks.runEnd.stop();
}

}  // namespace

void runJob(std::optional<std::string_view> controlFile) {
  // The run ends here or through the report: the files of the channel table
  // are completed first, the report follows the progress line, and the
  // process exits.
  ProgressLine progressLine;
  ReportAfterProgressLine reportSink(progressLine);
  RunEnd runEnd(&channelFiles(), &reportSink);
  const PhaseHooks hooks{runEnd, progressLine};
  platform::catchInterruptions();
  // Storage that a phase cannot obtain, on whichever thread it was asked
  // for, ends the run with the report; the files keep every record whole.
  try {
    runPhases(controlFile, hooks);
  } catch (const std::bad_alloc&) {
    runEnd.report(TableAllocationFailure);
  }
}

}  // namespace zqx2csv
