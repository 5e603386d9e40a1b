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
  const ModelInventory inventory = takeInventory(config);
  printRunListing(config, inventory);
  const ExtractedSeries extracted = extractSeries(config, inventory);

  SeriesTable zoneSeries;
  if (config.zoneCount >= 1) zoneSeries = runZonePhase(config, inventory, extracted.stepTimes);

  SeriesTable segmentPercentiles;
  SeriesTable zonePercentiles;
  if (config.percentilesWanted) {
    announce("Sorting Data, this could take awhile. . . . . .");
    const SeriesTable sortedSegmentSeries = sortedCopy(extracted.segmentSeries);
    const SeriesTable sortedZoneSeries = sortedCopy(zoneSeries);
    announce("Calculating Percentiles");
    segmentPercentiles = percentileTable(sortedSegmentSeries);
    zonePercentiles = percentileTable(sortedZoneSeries);
    announce("Calculating Summary Statistics and Writing CSV Files");
  }

  writeSummary(config, inventory,
               {extracted.segmentSeries, zoneSeries, segmentPercentiles, zonePercentiles});
  stopRun();
}
