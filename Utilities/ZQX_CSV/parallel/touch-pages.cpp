// SPDX-License-Identifier: MIT
// The pages of a large table brought in by every thread of the run.
#include "parallel/touch-pages.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "parallel/run-threads.h"

namespace zqx2csv {

namespace {

constexpr std::size_t PageFloats = 4096 / sizeof(float);
// Each thread takes the next 2 MiB (a huge page where the table has them).
constexpr std::size_t ChunkFloats = (std::size_t{2} << 20) / sizeof(float);
// Below this a table's pages cost less than starting the threads.
constexpr std::size_t SmallestTouchedFloats = 4 * ChunkFloats;

}  // namespace

void touchPagesOnThreads(std::span<float> table) {
  const int threads = runThreads();
  if (threads < 2 || table.size() < SmallestTouchedFloats) return;
  const std::size_t chunks = (table.size() + ChunkFloats - 1) / ChunkFloats;
  std::atomic<std::size_t> next{0};
  runOnThreads(std::min<int>(threads, static_cast<int>(std::min<std::size_t>(chunks, 64))), [&](int) {
    for (std::size_t chunk = next++; chunk < chunks; chunk = next++) {
      const std::size_t end = std::min(table.size(), (chunk + 1) * ChunkFloats);
      for (std::size_t i = chunk * ChunkFloats; i < end; i += PageFloats) table[i] = 0.0F;
    }
  });
}

}  // namespace zqx2csv
