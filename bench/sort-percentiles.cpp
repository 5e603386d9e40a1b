// SPDX-License-Identifier: MIT
// Times the percentiles of the ten-year scenario's tables (87600 hourly
// steps, 3 variables, 20 segments and 2 zones) two ways: by selection, as the
// run finds them, and by sorting every series, the form the selection must
// equal; and checks that the two agree bit for bit.
#include <algorithm>
#include <bit>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <random>

#include "containers/series-table.h"
#include "stats/sorted-series.h"

namespace {

constexpr std::int32_t Steps = 87600;
constexpr std::int32_t Variables = 3;
constexpr std::int32_t Segments = 20;
constexpr std::int32_t Zones = 2;

// Values like a model's: a slow seasonal swing, a daily swing, noise rounded
// to a few digits so that ties are common.
zqx2csv::SeriesTable syntheticTable(std::int32_t places, std::uint32_t seed) {
  zqx2csv::SeriesTable table(Steps, Variables, places);
  std::mt19937 random(seed);
  std::normal_distribution<float> noise(0.0f, 0.5f);
  for (std::int32_t p = 1; p <= places; ++p) {
    for (std::int32_t v = 1; v <= Variables; ++v) {
      for (std::int32_t t = 1; t <= Steps; ++t) {
        const float season = static_cast<float>((t % 8760) - 4380) / 400.0f;
        const float day = static_cast<float>((t % 24) - 12) / 10.0f;
        const float raw = 10.0f * static_cast<float>(v) + season + day + noise(random);
        table.at(t, v, p) = static_cast<float>(static_cast<std::int32_t>(raw * 100.0f)) / 100.0f;
      }
    }
  }
  return table;
}

// Processor time, so that other work on the machine does not count.
double cpuSecondsSince(std::clock_t start) {
  return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
}

bool sameBits(const zqx2csv::SeriesTable& a, const zqx2csv::SeriesTable& b) {
  return std::ranges::equal(a.values(), b.values(),
                            [](float x, float y) { return std::bit_cast<std::uint32_t>(x) == std::bit_cast<std::uint32_t>(y); });
}

}  // namespace

int main() {
  const zqx2csv::SeriesTable segments = syntheticTable(Segments, 1);
  const zqx2csv::SeriesTable zones = syntheticTable(Zones, 2);
  zqx2csv::SeriesTable sortedSegments = syntheticTable(Segments, 1);
  zqx2csv::SeriesTable sortedZones = syntheticTable(Zones, 2);

  zqx2csv::NoProgress noProgress;
  const std::clock_t selectStart = std::clock();
  const zqx2csv::SeriesTable selectedSegments = zqx2csv::percentilesOfEverySeries(segments, noProgress);
  const zqx2csv::SeriesTable selectedZones = zqx2csv::percentilesOfEverySeries(zones, noProgress);
  const double selectSeconds = cpuSecondsSince(selectStart);

  const std::clock_t sortStart = std::clock();
  zqx2csv::sortEverySeries(sortedSegments, noProgress);
  zqx2csv::sortEverySeries(sortedZones, noProgress);
  const double sortSeconds = cpuSecondsSince(sortStart);

  const std::clock_t percentileStart = std::clock();
  const zqx2csv::SeriesTable segmentPercentiles = zqx2csv::percentileTable(sortedSegments);
  const zqx2csv::SeriesTable zonePercentiles = zqx2csv::percentileTable(sortedZones);
  const double percentileSeconds = cpuSecondsSince(percentileStart);

  const std::int64_t series = std::int64_t{Variables} * (Segments + Zones);
  std::printf("sort+percentiles: %d steps, %lld series (%d variables x (%d segments + %d zones))\n",
              Steps, static_cast<long long>(series), Variables, Segments, Zones);
  std::printf("  selection (the run's way)      %8.3f s processor time\n", selectSeconds);
  std::printf("  sort, then pick the positions  %8.3f s + %.6f s processor time\n", sortSeconds, percentileSeconds);
  std::printf("  the two agree bit for bit: %s\n",
              sameBits(selectedSegments, segmentPercentiles) && sameBits(selectedZones, zonePercentiles) ? "yes" : "NO");
  std::printf("  100 %% point of the first segment series: %.2f\n",
              static_cast<double>(segmentPercentiles.at(20, 1, 1) + zonePercentiles.at(20, 1, 1)) / 2.0);
  // The exchange procedure would make (N - 1)^2 comparisons per series.
  const double exchangeComparisons = static_cast<double>(series) * (Steps - 1.0) * (Steps - 1.0);
  std::printf("  (the exchange procedure would need %.3g comparisons)\n", exchangeComparisons);
}
