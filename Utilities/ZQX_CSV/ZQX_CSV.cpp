// The run driver: answers --help and --version, refuses any other argument,
// sets the floating-point environment, then runs the phases of the job once,
// in their fixed order, and ends through stopRun.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "banner.h"
#include "config/acquire-run-config.h"
#include "model/extract-series.h"
#include "model/open-csv-files.h"
#include "model/run-listing.h"
#include "model/take-inventory.h"
#include "records/channels.h"
#include "records/floating-point-environment.h"
#include "records/formatted-output.h"
#include "records/io-error.h"
#include "records/os-file.h"
#include "stats/sorted-series.h"
#include "stats/summary-file.h"
#include "stats/zone-phase.h"

namespace {

// Drives one run from settings to summary. The configuration is acquired first and handed to the
// phases that open, read and write files; the inventory and open model then feed the extraction.
// The extracted series are shared by the zone files, means and percentiles, and sorting changes
// them in place, so the order of the steps in main matters.
constexpr const char* Usage =
    "Usage: zqx2csv [--help | --version]\n"
    "\n"
    "Run without arguments in a working directory. zqx2csv reads the control file\n"
    "ZQX2CSV.CTL there; without one it offers to read a control file you name, or\n"
    "asks for every setting and writes the answers to a new ZQX2CSV.CTL. It reads\n"
    "the model file (ZQX file) the control file names and writes, in the working\n"
    "directory, one CSV file per selected variable, a Zone- file per variable when\n"
    "zones are defined, and SummaryStats.csv.\n"
    "\n"
    "  -h, --help   show this text\n"
    "  --version    show the version\n"
    "\n"
    "Exit status: 0 done; 1 the control file or the model file could not be opened;\n"
    "2 a wrong argument; 255 a failure, reported on standard error.\n"
    "\n"
    "zqx info FILE lists a model file's variables; zqx ctl writes a control file;\n"
    "zqx check tests one before a run.\n"
    "Documentation: man zqx2csv, and the files in " ZQX_DOC_DIR "\n";

// The arguments are answered or refused before any file is opened.
void handleArguments(int argc, char** argv) {
  // The only way back to main; every other path through here ends the process.
  if (argc <= 1) return;
  const std::string_view argument = argv[1];
  if (argc == 2 && (argument == "--help" || argument == "-h")) {
    std::fputs(Usage, stdout);
  } else if (argc == 2 && argument == "--version") {
    std::fputs("zqx2csv " ZQX_VERSION "\n", stdout);
  } else {
    if (argc == 2) {
      std::fprintf(stderr, "zqx2csv: unknown argument '%s'\n\n%s", argv[1], Usage);
    } else {
      std::fprintf(stderr, "zqx2csv: takes at most one argument\n\n%s", Usage);
    }
    std::exit(2);
  }
  // Help or version text that could not be written, for instance to a full disk, ends with status
  // 1. The flush brings such an error out before the exit status is chosen.
  std::exit(std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1);
}

void announce(std::string_view message) {
  zqx2csv::writeFreeForm(zqx2csv::ConsoleOutputChannel, {zqx2csv::OutputItem(message)});
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zqx2csv;
  // Comes before the arguments are handled, because that step may already write to standard output
  // or standard error.
  os::prepareStandardStreams();
  handleArguments(argc, argv);
  setFloatingPointEnvironment();
  writeBanner();
  const RunConfig config = acquireRunConfig();
  openCsvFiles(config);
  const OpenedModel model = takeInventory(config);
  const ModelInventory& inventory = model.inventory;
  printRunListing(config, inventory);
  ExtractedSeries extracted = extractSeries(config, inventory, model.file);
  const bool zonesDefined = config.zoneCount >= 1;
  // Has to run before the sort below: the zone series are passed along with the step times, and
  // sorting would break the match between the two.
  if (zonesDefined) writeZoneFiles(config, inventory, extracted.stepTimes, extracted.zoneSeries);

  // The means are taken before the sort reorders the series where they lie.
  const SeriesMeans segmentMeans = meansOf(extracted.segmentSeries);
  // Without zones an empty table stands in, so writeSummary takes the same four tables in either
  // case.
  const SeriesMeans zoneMeans = zonesDefined ? meansOf(extracted.zoneSeries) : SeriesMeans{};
  SeriesTable segmentPercentiles;
  SeriesTable zonePercentiles;
  // When percentiles are not wanted, the series stay unsorted and both percentile tables stay
  // empty.
  if (config.percentilesWanted) {
    announce("Sorting Data, this could take awhile. . . . . .");
    sortEverySeries(extracted.segmentSeries);
    sortEverySeries(extracted.zoneSeries);
    announce("Calculating Percentiles");
    // Relies on the sort just done, as a percentile is found by position in ordered values.
    segmentPercentiles = percentileTable(extracted.segmentSeries);
    zonePercentiles = percentileTable(extracted.zoneSeries);
    announce("Calculating Summary Statistics and Writing CSV Files");
  }

  // The braces fill the fields by position: means before percentiles, and segments before zones
  // within each pair.
  writeSummary(config, inventory, {segmentMeans, zoneMeans, segmentPercentiles, zonePercentiles});
  stopRun();
}
