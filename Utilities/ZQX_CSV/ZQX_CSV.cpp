// The run driver: sets the floating-point environment, then runs the phases
// of the job once, in their fixed order, and ends through stopRun.
#include <cfenv>
#include <string_view>
#include <xmmintrin.h>

#include "banner.h"
#include "config/acquire-run-config.h"
#include "model/extract-series.h"
#include "model/open-csv-files.h"
#include "model/run-listing.h"
#include "model/take-inventory.h"
#include "records/channels.h"
#include "records/formatted-output.h"
#include "records/io-error.h"
#include "stats/sorted-series.h"
#include "stats/summary-file.h"
#include "stats/zone-phase.h"

namespace {

// Round to nearest, subnormal results kept (no flush to zero, no
// denormals-are-zero), no floating-point exception trapped.
void setFloatingPointEnvironment() {
  std::fesetround(FE_TONEAREST);
  fedisableexcept(FE_ALL_EXCEPT);
  constexpr unsigned int FlushToZero = 0x8000u;       // MXCSR bit 15
  constexpr unsigned int DenormalsAreZero = 0x0040u;  // MXCSR bit 6
  _mm_setcsr(_mm_getcsr() & ~(FlushToZero | DenormalsAreZero));
}

void announce(std::string_view message) {
  zqx2csv::writeFreeForm(zqx2csv::ConsoleOutputChannel, {zqx2csv::OutputItem(message)});
}

}  // namespace

int main() {
  using namespace zqx2csv;
  setFloatingPointEnvironment();
  writeBanner();
  const RunConfig config = acquireRunConfig();
  openCsvFiles(config);
  const OpenedModel model = takeInventory(config);
  const ModelInventory& inventory = model.inventory;
  printRunListing(config, inventory);
  ExtractedSeries extracted = extractSeries(config, inventory, model.file);
  const bool zonesDefined = config.zoneCount >= 1;
  if (zonesDefined) writeZoneFiles(config, inventory, extracted.stepTimes, extracted.zoneSeries);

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

  writeSummary(config, inventory, {segmentMeans, zoneMeans, segmentPercentiles, zonePercentiles});
  stopRun();
}
