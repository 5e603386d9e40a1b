// The least work of a run: read the selected values through the reader's C
// interface in the run's order, and render the same count of numbers in F15.5
// as the run writes to its CSV files, with nothing else (no records, no files,
// no statistics). bench/scenarios.sh runs it beside zqx2csv on the same model
// file and selection.
//
//   bench_read_floor MODEL-FILE VARIABLES SEGMENTS [VOLUME ZONES]
//   (VARIABLES and SEGMENTS are comma-separated numbers, e.g. 2,3 and 40,80;
//   ZONES lists the segments of each zone, zones separated by '/', e.g.
//   1,2,3/7,8. With zones, every zone segment's value and volume are read for
//   every step and variable, and one number per step, variable and zone is
//   rendered, as the zone phase does.)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "records/edit-output.h"
#include "records/name-field.h"
#include "zqxread/zqxread.h"

namespace {

std::vector<std::int32_t> numberList(const char* text) {
  std::vector<std::int32_t> numbers;
  for (const char* p = text; *p != '\0';) {
    char* end = nullptr;
    numbers.push_back(static_cast<std::int32_t>(std::strtol(p, &end, 10)));
    if (end == p) break;
    p = *end == ',' ? end + 1 : end;
  }
  return numbers;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 6) {
    std::printf("bench_read_floor: needs MODEL-FILE VARIABLES SEGMENTS [VOLUME ZONES]; bench/scenarios.sh runs it\n");
    return 0;
  }
  const std::vector<std::int32_t> variables = numberList(argv[2]);
  const std::vector<std::int32_t> segments = numberList(argv[3]);
  const std::int32_t volume = argc == 6 ? static_cast<std::int32_t>(std::strtol(argv[4], nullptr, 10)) : 0;
  std::vector<std::vector<std::int32_t>> zones;
  if (argc == 6) {
    const std::string zoneText = argv[5];
    for (std::size_t begin = 0; begin <= zoneText.size();) {
      std::size_t end = zoneText.find('/', begin);
      if (end == std::string::npos) end = zoneText.size();
      zones.push_back(numberList(zoneText.substr(begin, end - begin).c_str()));
      begin = end + 1;
    }
  }
  const auto start = std::chrono::steady_clock::now();

  const zqx2csv::NameField name = zqx2csv::makeNameField(argv[1]);
  const std::int32_t mode = 1;
  std::int32_t status = 0;
  OpenModelFile(name.data(), &mode, &status, zqx2csv::NameFieldWidth);
  if (status != 0) {
    std::fprintf(stderr, "bench_read_floor: cannot open %s (status %d)\n", argv[1], status);
    return 1;
  }
  std::int32_t steps = 0;
  GetStepCount(&steps);

  // Values are kept, as the extraction keeps them, then rendered.
  std::vector<float> values;
  values.reserve(static_cast<std::size_t>(steps) * variables.size() * segments.size());
  double lastTime = 0.0;
  for (std::int32_t t = 1; t <= steps; ++t) {
    ReadStepTime(&t, &lastTime);
    for (const std::int32_t v : variables)
      for (const std::int32_t s : segments) {
        float value = 0.0f;
        status = 0;
        ReadValue(&v, &s, &t, &value, &status);
        values.push_back(value);
      }
  }
  // The zone phase reads every zone segment's value and volume again.
  std::size_t zoneReads = 0;
  float zoneSum = 0.0f;
  for (std::int32_t t = 1; t <= steps && !zones.empty(); ++t) {
    for (const std::int32_t v : variables)
      for (const auto& zone : zones)
        for (const std::int32_t s : zone) {
          float value = 0.0f, weight = 0.0f;
          status = 0;
          ReadValue(&v, &s, &t, &value, &status);
          ReadValue(&volume, &s, &t, &weight, &status);
          zoneSum += value + weight;
          zoneReads += 2;
        }
  }
  const auto read = std::chrono::steady_clock::now();

  // As many numbers as the CSV files hold: one per value, and one per step,
  // variable and zone (the values stand in for the zone averages).
  const std::size_t numbers =
      values.size() + static_cast<std::size_t>(steps) * variables.size() * zones.size();
  char field[16] = {};
  std::uint64_t checksum = 0;
  for (std::size_t i = 0; i < numbers && !values.empty(); ++i) {
    zqx2csv::editReal32(field, 15, 5, values[i % values.size()]);
    checksum += static_cast<unsigned char>(field[14]) + static_cast<unsigned char>(field[9]);
  }
  const auto formatted = std::chrono::steady_clock::now();

  const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
  const double total = seconds(start, formatted);
  std::printf("floor: %zu values read, %zu numbers formatted, read %.3f s, format %.3f s, total %.3f s,"
              " %.1f million numbers/s (checksum %llu, last time %.3f, zone sum %g)\n",
              values.size() + zoneReads, numbers, seconds(start, read), seconds(read, formatted), total,
              static_cast<double>(numbers) / total / 1e6, static_cast<unsigned long long>(checksum),
              lastTime, static_cast<double>(zoneSum));
  return 0;
}
