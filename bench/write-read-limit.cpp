// SPDX-License-Identifier: MIT
// The machine's limit for a run: the time to hand the kernel a finished run's
// CSV bytes with write() (8192-byte calls, as the run makes them) from two
// threads into new files in the page cache, and the time to read the bytes a
// run needs from the model file with pread (one call per planned range per
// step). Nothing is formatted or checked: no run can take less than these.
//
//   bench_write_read_limit MODEL-FILE VARIABLES SEGMENTS SCRATCH-DIR CSV-FILE...
//   (VARIABLES and SEGMENTS: comma-separated numbers of every variable and
//   segment the run reads, volume and zone segments included.)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "zqxread/model-file.h"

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

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Writes each of `files` (contents) to a new file in `dir`, 8192 bytes a call.
void writeFiles(const std::vector<std::string_view>& files, std::size_t first, std::size_t step,
                const std::filesystem::path& dir) {
  for (std::size_t i = first; i < files.size(); i += step) {
    const std::string path = (dir / ("limit-" + std::to_string(i) + ".csv")).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) std::exit(1);
    const std::string_view bytes = files[i];
    for (std::size_t done = 0; done < bytes.size();) {
      const std::size_t count = std::min<std::size_t>(8192, bytes.size() - done);
      const ssize_t n = ::write(fd, bytes.data() + done, count);
      if (n <= 0) std::exit(1);
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fputs("usage: bench_write_read_limit MODEL VARIABLES SEGMENTS SCRATCH-DIR CSV-FILE...\n", stderr);
    return 2;
  }
  const std::filesystem::path scratch = argv[4];
  // The CSV bytes, mapped from the page cache with every page in place before
  // the clock starts (no copy of gigabytes in memory).
  std::vector<std::string_view> files;
  std::uint64_t total = 0;
  for (int i = 5; i < argc; ++i) {
    const int fd = ::open(argv[i], O_RDONLY);
    const auto size = static_cast<std::size_t>(std::filesystem::file_size(argv[i]));
    void* mapped = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (fd < 0 || mapped == MAP_FAILED) return 1;
    ::close(fd);
    files.emplace_back(static_cast<const char*>(mapped), size);
    total += size;
  }

  // Writing: two threads, the files shared out in turn.
  std::filesystem::create_directories(scratch);
  const auto writeStart = std::chrono::steady_clock::now();
  std::thread other([&] { writeFiles(files, 1, 2, scratch); });
  writeFiles(files, 0, 2, scratch);
  other.join();
  const double writeSeconds = secondsSince(writeStart);
  for (std::size_t i = 0; i < files.size(); ++i)
    std::filesystem::remove(scratch / ("limit-" + std::to_string(i) + ".csv"));

  // Reading: the planned ranges of every step, one pread each.
  const zqx::ModelFile model(argv[1]);
  const std::vector<std::int32_t> variables = numberList(argv[2]);
  const std::vector<std::int32_t> segments = numberList(argv[3]);
  const zqx::SelectionPlan plan = model.planSelection(variables, segments, {.withStepTimes = true});
  const std::int32_t steps = model.stepCount();
  const std::uint64_t dataStart =
      std::filesystem::file_size(argv[1]) - static_cast<std::uint64_t>(steps) * plan.recordBytes();
  const int fd = ::open(argv[1], O_RDONLY);
  std::vector<unsigned char> buffer;
  for (const auto& piece : plan.pieces()) buffer.resize(std::max<std::size_t>(buffer.size(), piece.bytes));
  std::uint64_t readBytes = 0;
  std::uint64_t calls = 0;
  const auto readStart = std::chrono::steady_clock::now();
  for (std::int32_t t = 0; t < steps; ++t) {
    const std::uint64_t record = dataStart + static_cast<std::uint64_t>(t) * plan.recordBytes();
    for (const auto& piece : plan.pieces()) {
      const ssize_t n = ::pread(fd, buffer.data(), piece.bytes, static_cast<off_t>(record + piece.offsetInRecord));
      if (n != static_cast<ssize_t>(piece.bytes)) return 1;
      readBytes += piece.bytes;
      ++calls;
    }
  }
  const double readSeconds = secondsSince(readStart);
  ::close(fd);

  std::printf("write %.1f MB of CSV, 8192-byte calls, 2 threads: %.3f s\n", static_cast<double>(total) / 1e6,
              writeSeconds);
  std::printf("pread %.1f MB in %llu calls: %.3f s\n", static_cast<double>(readBytes) / 1e6,
              static_cast<unsigned long long>(calls), readSeconds);
  std::printf("limit (write + read): %.3f s\n", writeSeconds + readSeconds);
  return 0;
}
