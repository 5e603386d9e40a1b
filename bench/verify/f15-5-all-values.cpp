// SPDX-License-Identifier: MIT
// Checks the F15.5 field of the CSV data records against the general field
// editor on every 32-bit pattern (or on the patterns FIRST to LAST given in
// hexadecimal, optionally only every STRIDE-th of them), on every processor,
// and prints the first differences. Not a timed figure: a proof by exhaustion
// that the fast field is the same field; the strided form is the sample that
// the test suites run, on emulated targets too.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "records/edit-output.h"
#include "records/fixed-real-field.h"

int main(int argc, char** argv) {
  std::uint64_t first = 0;
  std::uint64_t last = 0xffffffffu;
  std::uint64_t stride = 1;
  if (argc == 3 || argc == 4) {
    first = std::strtoull(argv[1], nullptr, 16);
    last = std::strtoull(argv[2], nullptr, 16);
    if (argc == 4) stride = std::strtoull(argv[3], nullptr, 10);
  }
  if ((argc != 1 && argc != 3 && argc != 4) || first > last || last > 0xffffffffu || stride == 0 ||
      stride > 0xffffffffu) {
    std::fprintf(stderr, "usage: %s [FIRST LAST [STRIDE]]   (32-bit patterns in hexadecimal)\n", argv[0]);
    return 2;
  }
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  // A slice is a whole number of strides, so every slice starts on a pattern
  // of the sample.
  const std::uint64_t Slice = stride * (std::uint64_t{1} << 20);
  std::atomic<std::uint64_t> next{first};
  std::atomic<std::uint64_t> differences{0};
  std::mutex printing;
  auto work = [&] {
    for (;;) {
      const std::uint64_t from = next.fetch_add(Slice);
      if (from > last) return;
      const std::uint64_t to = std::min(last, from + Slice - 1);
      for (std::uint64_t pattern = from; pattern <= to; pattern += stride) {
        const auto bits = static_cast<std::uint32_t>(pattern);
        float value;
        std::memcpy(&value, &bits, 4);
        char expected[16];
        zqx2csv::editReal32(expected, 15, 5, value);
        expected[15] = ',';
        char actual[16];
        zqx2csv::editReal32F15_5WithComma(actual, value);
        if (std::memcmp(actual, expected, 16) != 0 && differences.fetch_add(1) < 20) {
          const std::lock_guard<std::mutex> lock(printing);
          std::printf("%08x: \"%.16s\" not \"%.16s\"\n", bits, actual, expected);
        }
      }
    }
  };
  std::vector<std::thread> pool;
  for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
  for (std::thread& thread : pool) thread.join();
  std::printf("%08llx to %08llx, every %llu: %llu differences\n", static_cast<unsigned long long>(first),
              static_cast<unsigned long long>(last), static_cast<unsigned long long>(stride),
              static_cast<unsigned long long>(differences.load()));
  return differences.load() == 0 ? 0 : 1;
}
