// SPDX-License-Identifier: MIT
// The phases of the run, in their fixed order.
#include "run-driver.h"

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
#include "records/io-error.h"
#include "platform/interruptions.h"
#include "stats/sorted-series.h"
#include "stats/summary-file.h"
#include "stats/zone-phase.h"

namespace platform = zqx::platform;

namespace zqx2csv {

namespace {

void announce(std::string_view message) {
  writeFreeForm(ConsoleOutputChannel, {OutputItem(message)});
}

// The report starts on a line of its own: the progress line goes first.
class ReportAfterProgressLine final : public ReportSink {
 public:
  void write(std::string_view report) override {
    endProgress();
    writeToStandardError(report);
  }
};

}  // namespace

void runJob(std::optional<std::string_view> controlFile) {
  static ReportAfterProgressLine reportSink;
  setReportSink(&reportSink);
  platform::catchInterruptions();
  writeBanner();
  const RunConfig config = acquireRunConfig(controlFile);
  openCsvFiles(config);
  const OpenedModel model = takeInventory(config);
  const ModelInventory& inventory = model.inventory;
  printRunListing(config, inventory);
  const std::vector<std::string_view> variableNames = inventory.namesOf(config.variableIndices);
  ExtractedSeries extracted = extractSeries(config, inventory, model.file);
  const bool zonesDefined = config.zonesDefined();
  if (zonesDefined) writeZoneFiles(config, variableNames, extracted.stepTimes, extracted.zoneSeries);

  // The means are taken before the sort reorders the series where they lie.
  const SeriesMeans segmentMeans = meansOf(extracted.segmentSeries);
  const SeriesMeans zoneMeans = zonesDefined ? meansOf(extracted.zoneSeries) : SeriesMeans{};
  SeriesTable segmentPercentiles;
  SeriesTable zonePercentiles;
  if (config.percentilesWanted) {
    announce("Sorting Data, this could take awhile. . . . . .");
    sortEverySeries(extracted.segmentSeries);
    sortEverySeries(extracted.zoneSeries);
    announce("Calculating Percentiles");
    segmentPercentiles = percentileTable(extracted.segmentSeries);
    zonePercentiles = percentileTable(extracted.zoneSeries);
    announce("Calculating Summary Statistics and Writing CSV Files");
  }

  writeSummary(config, variableNames, {segmentMeans, zoneMeans, segmentPercentiles, zonePercentiles});
  stopRun();
}

}  // namespace zqx2csv
