// SPDX-License-Identifier: MIT
// The least work of a run: read the selected values and the zone sums from a
// plain memory map of the model file (no library, no checks beyond the
// counts, each needed value touched once per step), and render the same count of numbers in F15.5
// as the run writes to its CSV files, with nothing else (no records, no files,
// no statistics). bench/scenarios.sh runs it beside zqx2csv on the same model
// file and selection.
//
//   bench_read_floor MODEL-FILE VARIABLES SEGMENTS [VOLUME ZONES]
//   (VARIABLES and SEGMENTS are comma-separated numbers, e.g. 2,3 and 40,80;
//   ZONES lists the segments of each zone, zones separated by '/', e.g.
//   1,2,3/7,8. With zones, every zone segment's volume is taken once per step
//   and its value once per step and variable, and one number per step,
//   variable and zone is rendered, as the zone phase does.)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "records/edit-output.h"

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

  // A plain read-only map of the whole file; only the needed bytes are touched.
  const int fd = ::open(argv[1], O_RDONLY);
  struct stat status {};
  if (fd < 0 || ::fstat(fd, &status) != 0 || status.st_size < 128) {
    std::fprintf(stderr, "bench_read_floor: cannot open %s\n", argv[1]);
    return 1;
  }
  const auto fileBytes = static_cast<std::size_t>(status.st_size);
  void* mapped = ::mmap(nullptr, fileBytes, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) {
    std::fprintf(stderr, "bench_read_floor: cannot map %s\n", argv[1]);
    return 1;
  }
  ::madvise(mapped, fileBytes, MADV_SEQUENTIAL);
  const auto* file = static_cast<const unsigned char*>(mapped);
  const auto header = [file](std::size_t offset) {
    std::int32_t n = 0;
    std::memcpy(&n, file + offset, sizeof n);
    return n;
  };
  const std::int32_t segmentCount = header(16);
  const std::int32_t variableCount = header(20);
  const std::int32_t steps = header(24);
  const std::size_t dataOffset = 128 + 60 * static_cast<std::size_t>(variableCount);
  const std::size_t recordBytes = 8 + 4 * static_cast<std::size_t>(variableCount) * static_cast<std::size_t>(segmentCount);
  if (dataOffset + recordBytes * static_cast<std::size_t>(steps) > fileBytes) {
    std::fprintf(stderr, "bench_read_floor: %s is shorter than its counts\n", argv[1]);
    return 1;
  }
  const auto held = [&](std::int32_t v, std::int32_t s) {
    return v >= 1 && v <= variableCount && s >= 1 && s <= segmentCount;
  };
  const auto valueAt = [&](const unsigned char* record, std::int32_t v, std::int32_t s) {
    float value = std::numeric_limits<float>::quiet_NaN();
    if (held(v, s)) {
      const std::size_t index = static_cast<std::size_t>(v - 1) * static_cast<std::size_t>(segmentCount) +
                                static_cast<std::size_t>(s - 1);
      std::memcpy(&value, record + 8 + 4 * index, sizeof value);
    }
    return value;
  };

  // Values are kept, as the extraction keeps them, then rendered; the zone
  // sums come from the same pass, each volume taken once per step.
  std::vector<float> values;
  values.reserve(static_cast<std::size_t>(steps) * variables.size() * segments.size());
  std::vector<float> volumes;
  std::size_t zoneReads = 0;
  float zoneSum = 0.0f;
  double lastTime = 0.0;
  for (std::size_t t = 0; t < static_cast<std::size_t>(steps); ++t) {
    const unsigned char* record = file + dataOffset + t * recordBytes;
    std::memcpy(&lastTime, record, sizeof lastTime);
    for (const std::int32_t v : variables)
      for (const std::int32_t s : segments) values.push_back(valueAt(record, v, s));
    if (zones.empty()) continue;
    volumes.clear();
    for (const auto& zone : zones)
      for (const std::int32_t s : zone) volumes.push_back(valueAt(record, volume, s));
    for (const std::int32_t v : variables) {
      std::size_t k = 0;
      for (const auto& zone : zones) {
        float volumeSum = 0.0f, weighted = 0.0f;
        for (const std::int32_t s : zone) {
          volumeSum += volumes[k];
          weighted += valueAt(record, v, s) * volumes[k++];
        }
        zoneSum += weighted / volumeSum;
        zoneReads += zone.size();
      }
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
