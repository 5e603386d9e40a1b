// SPDX-License-Identifier: MIT
// The zone CSV files: headers, then the data records from the zone table.
#include "stats/zone-phase.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "records/channel-units.h"
#include "containers/numbers-up-to.h"
#include "parallel/run-threads.h"
#include "parallel/task-thread.h"
#include "records/csv-header-record.h"
#include "records/csv-record-writers.h"
#include "records/io-error.h"
#include "containers/table-storage.h"
#include "run/phase-hooks.h"

namespace zqx2csv {

namespace {

// Steps whose zone averages are gathered from their series at a time, so that
// each series is read in runs rather than one value per record.
constexpr std::int32_t GatheredSteps = 64;
// On several threads, workers format the next runs of steps while the main
// thread writes the current one: a few suffice, since the writing bounds the
// phase. The runs in flight take about RunsTextBytes of text together, and a
// step's records at most MostStepTextBytes.
constexpr int MostFormattingWorkers = 3;
constexpr std::size_t RunsTextBytes = 4 * 1024 * 1024;
constexpr std::size_t MostStepTextBytes = 2 * 1024 * 1024;

// Gathers the zone averages of steps done .. done + count - 1 from their
// series: gathered[(i * variables + j - 1) * zones + z - 1].
void gatherRun(const SeriesTable& zoneSeries, std::int32_t done, std::int32_t count, std::vector<float>& gathered) {
  const std::int32_t variables = zoneSeries.variables();
  const auto zones = static_cast<std::size_t>(zoneSeries.places());
  for (std::size_t z = 0; z < zones; ++z) {
    for (const std::int32_t j : numbersUpTo(variables)) {
      const std::span<const float> series = zoneSeries.series(j, static_cast<std::int32_t>(z + 1));
      for (std::int32_t i = 0; i < count; ++i) {
        gathered[(static_cast<std::size_t>(i) * static_cast<std::size_t>(variables) + static_cast<std::size_t>(j - 1)) * zones + z] =
            series[static_cast<std::size_t>(done + i)];
      }
    }
  }
}

// A run of steps formatted ahead: its records, step after step, file after file.
struct FormattedRun {
  std::vector<float> gathered;
  std::vector<char> text;
};

void formatRun(const SeriesTable& zoneSeries, const std::vector<double>& stepTimes, std::int32_t done,
               std::int32_t count, FormattedRun& run) {
  gatherRun(zoneSeries, done, count, run.gathered);
  const auto variables = static_cast<std::size_t>(zoneSeries.variables());
  const auto zones = static_cast<std::size_t>(zoneSeries.places());
  const std::size_t recordBytes = timedValuesRecordsBytes(zones);
  for (std::size_t k = 0; k < static_cast<std::size_t>(count) * variables; ++k) {
    formatTimedValuesRecords(run.text.data() + k * recordBytes, stepTimes[static_cast<std::size_t>(done) + k / variables],
                             {run.gathered.data() + k * zones, zones});
  }
}

// The data records with the next runs of steps formatted by workers while the
// main thread writes the current one, record by record in the one-thread
// order. Run r is formatted by worker r % workers into buffer r % (workers +
// 1): while run r is written, the next `workers` runs are being formatted.
// False when the records are not formatted ahead (nothing written then).
bool writeRunsAhead(const std::vector<double>& stepTimes, const SeriesTable& zoneSeries,
                    std::vector<RecordChannel>& zoneFiles, const PhaseHooks& hooks) {
  const std::int32_t steps = zoneSeries.steps();
  const auto variables = static_cast<std::size_t>(zoneSeries.variables());
  const auto zones = static_cast<std::size_t>(zoneSeries.places());
  const std::size_t recordBytes = timedValuesRecordsBytes(zones);
  const std::size_t stepBytes = recordBytes * variables;
  if (steps < 2 || variables == 0 || stepBytes > MostStepTextBytes) return false;
  for (const RecordChannel& file : zoneFiles)
    if (!file.isFile()) return false;  // the one-thread path reports what is wrong with it
  const int workers = std::clamp(runThreads() - 1, 1, MostFormattingWorkers);
  const auto buffers = static_cast<std::size_t>(workers) + 1;
  // Runs as long as their text allows: each hand-over to a worker costs a
  // wake-up on both threads.
  const auto runSteps = static_cast<std::int32_t>(
      std::clamp<std::size_t>(RunsTextBytes / buffers / stepBytes, 1, static_cast<std::size_t>(steps)));
  const std::int32_t runCount = (steps + runSteps - 1) / runSteps;
  std::vector<FormattedRun> runs;
  std::unique_ptr<TaskThread[]> ahead;
  try {
    runs.resize(buffers);
    for (FormattedRun& run : runs) {
      run.gathered.resize(static_cast<std::size_t>(runSteps) * variables * zones);
      run.text.resize(static_cast<std::size_t>(runSteps) * stepBytes);
    }
    ahead = std::make_unique<TaskThread[]>(static_cast<std::size_t>(workers));
  } catch (const std::bad_alloc&) {
    return false;
  }
  // The workers formatting the next runs are waited for before the run ends.
  std::span<TaskThread> workersAhead(ahead.get(), static_cast<std::size_t>(workers));
  const RunEnd::WorkBeside stoppedAtRunEnd(
      hooks.runEnd,
      [](void* task) {
        for (TaskThread& worker : *static_cast<std::span<TaskThread>*>(task)) worker.stop();
      },
      &workersAhead);
  const auto startRun = [&](std::int32_t r) {
    const std::int32_t first = r * runSteps;
    const std::int32_t count = std::min(runSteps, steps - first);
    FormattedRun& into = runs[static_cast<std::size_t>(r) % buffers];
    ahead[static_cast<std::size_t>(r % workers)].start([&zoneSeries, &stepTimes, first, count, &into] {
      formatRun(zoneSeries, stepTimes, first, count, into);
    });
  };
  for (std::int32_t r = 0; r < std::min(workers, runCount); ++r) startRun(r);
  for (std::int32_t r = 0; r < runCount; ++r) {
    ahead[static_cast<std::size_t>(r % workers)].wait();
    if (r + workers < runCount) startRun(r + workers);
    const std::int32_t done = r * runSteps;
    const std::int32_t count = std::min(runSteps, steps - done);
    const FormattedRun& run = runs[static_cast<std::size_t>(r) % buffers];
    for (std::int32_t i = 0; i < count; ++i) {
      hooks.progress.advance(done + i + 1);
      for (std::size_t j = 0; j < variables; ++j) {
        writeFormattedTimedValuesRecords(zoneFiles[j],
                                         run.text.data() + (static_cast<std::size_t>(i) * variables + j) * recordBytes,
                                         zones);
      }
    }
  }
  for (TaskThread& worker : workersAhead) worker.stop();
  return true;
}

void writeZoneHeaders(const RunConfig& config, std::span<const std::string_view> variableNames,
                      std::int32_t zoneCount) {
  for (const std::int32_t j : numbersUpTo(config.variableCount())) {
    writeNumberedCsvHeaderRecord(zoneCsvChannel(j, config.variableCount()),
                                 variableNames[static_cast<std::size_t>(j - 1)], zoneCount);
  }
}

}  // namespace

void writeZoneFiles(const RunConfig& config, std::span<const std::string_view> variableNames,
                    const std::vector<double>& stepTimes, const SeriesTable& zoneSeries, const PhaseHooks& hooks) {
  writeZoneHeaders(config, variableNames, config.zoneCount());
  const std::int32_t steps = zoneSeries.steps();
  const std::int32_t variables = zoneSeries.variables();
  const auto zones = static_cast<std::size_t>(zoneSeries.places());
  // gathered[(i * variables + j - 1) * zones + z - 1]: step i of the run of steps, variable j, zone z.
  std::vector<float> gathered = allocateTable<float>({GatheredSteps, variables, zoneSeries.places()});
  std::vector<RecordChannel> zoneFiles;
  for (const std::int32_t j : numbersUpTo(variables)) zoneFiles.emplace_back(zoneCsvChannel(j, config.variableCount()));
  hooks.progress.begin("Writing the zone files, step", steps);
  if (runThreads() > 1 && writeRunsAhead(stepTimes, zoneSeries, zoneFiles, hooks)) {
    hooks.progress.end();
    return;
  }
  for (std::int32_t done = 0; done < steps;) {
    const std::int32_t count = std::min(GatheredSteps, steps - done);
    gatherRun(zoneSeries, done, count, gathered);
    for (std::int32_t i = 0; i < count; ++i) {
      hooks.progress.advance(done + i + 1);
      const double stepTime = stepTimes[static_cast<std::size_t>(done + i)];
      for (const std::int32_t j : numbersUpTo(variables)) {
        const std::size_t at =
            (static_cast<std::size_t>(i) * static_cast<std::size_t>(variables) + static_cast<std::size_t>(j - 1)) * zones;
        writeTimedValuesRecord(zoneFiles[static_cast<std::size_t>(j - 1)], stepTime, {gathered.data() + at, zones});
      }
    }
    done += count;
  }
  hooks.progress.end();
}

}  // namespace zqx2csv
