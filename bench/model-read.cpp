// SPDX-License-Identifier: MIT
// Reading a ZQX file: a few segments of every step through the C interface
// (the way an extraction reads), then every value step by step.
// Usage: bench_model-read [FILE]; without FILE it writes its own file of about 400 MB.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "zqxread/model-file.h"
#include "zqxread/model-writer.h"
#include "zqxread/zqxread.h"

namespace {

// Measures how fast a ZQX file is read, first value by value through the C interface, then a whole
// step at a time through ModelFile. Without an argument it first writes a file of its own, timing
// that too, and removes it at the end. Both passes add to one checksum, printed last, so that the
// values read are used.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The process id in the name keeps simultaneous runs from writing to the same file.
std::filesystem::path writeOwnFile() {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("bench-model-read-" + std::to_string(::getpid()) + ".zqx");
  // 5000 x 10 x 2000 values of 4 bytes make 400 MB.
  constexpr std::int32_t segments = 5000, variables = 10, steps = 2000;
  const auto start = std::chrono::steady_clock::now();
  zqx::ModelWriter writer(path, segments, variables);
  std::vector<float> values(writer.valuesPerStep());
  for (std::int32_t t = 1; t <= steps; ++t) {
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<float>(i) + static_cast<float>(t);
    writer.appendStep(static_cast<double>(t) / 24.0, values);
  }
  // Closing comes before the clock is read and the size is taken, so the rate covers the finished
  // file.
  writer.close();
  const double seconds = secondsSince(start);
  const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
  std::printf("ModelWriter: %.0f MB in %.2f s: %.0f MB/s\n", megabytes, seconds, megabytes / seconds);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const bool ownFile = argc < 2;
  const std::filesystem::path path = ownFile ? writeOwnFile() : std::filesystem::path(argv[1]);

  const std::string name = path.string();
  const std::int32_t mode = 1;
  // Starts as a failure, so the test below passes only if the call sets it to 0.
  std::int32_t status = -1;
  OpenModelFile(name.data(), &mode, &status, static_cast<std::int32_t>(name.size()));
  if (status != 0) {
    std::fprintf(stderr, "cannot open %s: status %d\n", name.c_str(), status);
    return 1;
  }
  std::int32_t steps = 0, variables = 0, segments = 0;
  GetStepCount(&steps);
  GetVariableCount(&variables);
  GetSegmentCount(&segments);

  // Five segments spread over the file, three variables, every step.
  const std::int32_t chosenSegments[] = {1, segments / 4 + 1, segments / 2 + 1, 3 * segments / 4 + 1, segments};
  // Numbers start at 1, hence the + 1 after the divisions: 10 variables give 1, 6 and 10. Small
  // counts repeat a number, which is then read again and counted again.
  const std::int32_t chosenVariables[] = {1, variables / 2 + 1, variables};
  double checksum = 0;
  std::int64_t reads = 0;
  auto start = std::chrono::steady_clock::now();
  for (std::int32_t t = 1; t <= steps; ++t) {
    double time = 0;
    ReadStepTime(&t, &time);
    checksum += time;
    for (std::int32_t v : chosenVariables) {
      for (std::int32_t s : chosenSegments) {
        float value = 0;
        ReadValue(&v, &s, &t, &value, &status);
        checksum += value;
        ++reads;
      }
    }
  }
  double seconds = secondsSince(start);
  // The time per value also carries one ReadStepTime call for every 15 values.
  std::printf("ReadValue, 3 variables x 5 segments x %d steps: %lld values in %.3f s (%.0f ns each)\n", steps,
              static_cast<long long>(reads), seconds, seconds * 1e9 / static_cast<double>(reads));

  zqx::ModelFile file(path);
  file.adviseSequentialReading();
  std::vector<float> values(static_cast<std::size_t>(file.layout().valuesPerRecord));
  // The clock restarts after the file is opened and the buffer allocated, leaving both out of the
  // second figure.
  start = std::chrono::steady_clock::now();
  for (std::int32_t t = 1; t <= file.stepCount(); ++t) {
    file.readStepValues(t, values);
    // One value per step is enough for the checksum; summing them all would add to the measured
    // time. The test avoids calling back() on an empty vector.
    checksum += values.empty() ? 0.0 : values.back();
  }
  seconds = secondsSince(start);
  const double megabytes = static_cast<double>(file.layout().dataEnd) / 1e6;
  std::printf("readStepValues, every step: %.0f MB in %.2f s: %.0f MB/s (checksum %g)\n", megabytes, seconds,
              megabytes / seconds, checksum);
  // A file named on the command line is left in place.
  if (ownFile) std::filesystem::remove(path);
  return 0;
}
