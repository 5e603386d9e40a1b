// The least work of an extraction: read the selected values through the
// reader's C interface in the extraction's order, and render each in F15.5,
// with nothing else (no records, no files). bench/extraction.sh runs it beside
// zqx2csv on the same model file and selection.
//
//   bench_read_floor MODEL-FILE VARIABLES SEGMENTS
//   (VARIABLES and SEGMENTS are comma-separated numbers, e.g. 2,3 and 40,80)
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
  if (argc != 4) {
    std::printf("bench_read_floor: needs MODEL-FILE VARIABLES SEGMENTS; bench/extraction.sh runs it\n");
    return 0;
  }
  const std::vector<std::int32_t> variables = numberList(argv[2]);
  const std::vector<std::int32_t> segments = numberList(argv[3]);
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
  const auto read = std::chrono::steady_clock::now();

  char field[16] = {};
  std::uint64_t checksum = 0;
  for (const float value : values) {
    zqx2csv::editReal32(field, 15, 5, value);
    checksum += static_cast<unsigned char>(field[14]) + static_cast<unsigned char>(field[9]);
  }
  const auto formatted = std::chrono::steady_clock::now();

  const auto seconds = [](auto from, auto to) { return std::chrono::duration<double>(to - from).count(); };
  const double total = seconds(start, formatted);
  std::printf("floor: %zu values, read %.3f s, format %.3f s, total %.3f s, %.1f million values/s"
              " (checksum %llu, last time %.3f)\n",
              values.size(), seconds(start, read), seconds(read, formatted), total,
              static_cast<double>(values.size()) / total / 1e6,
              static_cast<unsigned long long>(checksum), lastTime);
  return 0;
}
