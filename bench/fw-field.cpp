// SPDX-License-Identifier: MIT
// Time per Fw.d field, for 32-bit and 64-bit values of typical magnitudes, and
// per field of whole CSV data records: through the general layout executor,
// and through the record writer of the run into a channel.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <span>
#include <string_view>
#include <vector>

#include "records/channels.h"
#include "records/csv-record-writers.h"
#include "records/edit-output.h"
#include "records/layout-executor.h"
#include "records/record-layout.h"

namespace {

// Keeps the compiler from dropping the work: every field's characters count.
std::uint64_t checksum = 0;

void consume(const char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) checksum = checksum * 31 + static_cast<unsigned char>(text[i]);
}

double threadCpuNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// The best of `runs` runs, in processor time of this thread, so that other
// work on the machine disturbs the figure as little as possible (short runs,
// many of them, when the machine is busy).
template <typename Edit>
double nanosecondsPerField(std::size_t fields, Edit edit, int runs = 5) {
  double best = 0;
  for (int run = 0; run < runs; ++run) {
    const double start = threadCpuNanoseconds();
    edit();
    const double elapsed = threadCpuNanoseconds() - start;
    if (run == 0 || elapsed < best) best = elapsed;
  }
  return best / static_cast<double>(fields);
}

class CountingSink final : public zqx2csv::RecordSink {
 public:
  void record(std::string_view characters) override {
    consume(characters.data(), characters.size() < 64 ? characters.size() : 64);
    bytes += characters.size() + 2;
  }
  [[noreturn]] void fail(std::string_view message) override {
    std::fprintf(stderr, "write failed: %.*s\n", static_cast<int>(message.size()), message.data());
    std::abort();
  }
  std::uint64_t bytes = 0;
};

}  // namespace

int main() {
  constexpr std::size_t ValueCount = 1 << 16;
  constexpr int Rounds = 20;
  std::mt19937_64 random(42);
  // Concentrations, flows and volumes: 1e-3 to 1e5; model times: days.
  std::vector<float> values32(ValueCount);
  std::vector<double> values64(ValueCount);
  for (std::size_t i = 0; i < ValueCount; ++i) {
    const double exponent = static_cast<double>(random() % 800000) / 100000.0 - 3.0;
    const double mantissa = 1.0 + static_cast<double>(random() % 1000000) / 1000000.0;
    values32[i] = static_cast<float>(((random() & 7) == 0 ? -1.0 : 1.0) * mantissa * std::pow(10.0, exponent));
    values64[i] = static_cast<double>(random() % 40000000) / 1000.0;
  }
  char field[32];

  std::printf("Fw.d field (ns per field, best of 5 runs of %zu values x %d rounds)\n", ValueCount, Rounds);
  struct Shape {
    int width;
    int decimals;
  };
  for (Shape shape : {Shape{15, 5}, Shape{10, 5}, Shape{10, 2}}) {
    const double ns32 = nanosecondsPerField(ValueCount * Rounds, [&] {
      for (int round = 0; round < Rounds; ++round)
        for (float value : values32) {
          zqx2csv::editReal32(field, shape.width, shape.decimals, value);
          consume(field, 4);
        }
    });
    const double ns64 = nanosecondsPerField(ValueCount * Rounds, [&] {
      for (int round = 0; round < Rounds; ++round)
        for (double value : values64) {
          zqx2csv::editReal64(field, shape.width, shape.decimals, value);
          consume(field, 4);
        }
    });
    std::printf("  F%d.%d  32-bit: %6.1f ns   64-bit: %6.1f ns\n", shape.width, shape.decimals, ns32, ns64);
  }

  // A variable CSV data record: date, time and 200 segment values, first
  // through the general layout executor, then through the record writer that
  // the run uses, into a channel connected to /dev/null (every block written).
  const zqx2csv::RecordLayout layout = zqx2csv::RecordLayout::parse("(A10,' ',A8,',',200(F15.5,','))");
  constexpr std::size_t RecordValues = 200;
  constexpr int Records = 500;
  constexpr int RecordRuns = 40;
  constexpr std::size_t RecordFields = static_cast<std::size_t>(Records) * (RecordValues + 2);
  CountingSink sink;
  const double nsExecutorField = nanosecondsPerField(RecordFields, [&] {
    std::size_t next = 0;
    for (int r = 0; r < Records; ++r) {
      zqx2csv::LayoutExecutor write(layout, sink);
      write.item(zqx2csv::OutputItem("01/15/2013"));
      write.item(zqx2csv::OutputItem("12:30:00"));
      for (std::size_t i = 0; i < RecordValues; ++i) write.item(zqx2csv::OutputItem(values32[next++ % ValueCount]));
      write.finish();
    }
  }, RecordRuns);
  std::printf("Whole records of %d values, best of %d runs of %d records:\n", static_cast<int>(RecordValues), RecordRuns, Records);
  std::printf("CSV data record (A10,' ',A8,',',200(F15.5,',')), layout executor: %.1f ns per field, %.2f us per record\n",
              nsExecutorField, nsExecutorField * (RecordValues + 2) / 1000.0);

  constexpr int Channel = 40;
  zqx2csv::openChannel(Channel, "/dev/null", zqx2csv::OpenStatus::Old);
  const double nsWriterField = nanosecondsPerField(RecordFields, [&] {
    for (int r = 0; r < Records; ++r) {
      const std::size_t first = static_cast<std::size_t>(r) * RecordValues % (ValueCount - RecordValues);
      zqx2csv::writeDatedValuesRecord(Channel, "01/15/2013", "12:30:00",
                                      std::span<const float>(values32).subspan(first, RecordValues));
    }
  }, RecordRuns);
  std::printf("CSV data record (A10,' ',A8,',',200(F15.5,',')), record writer:   %.1f ns per field, %.2f us per record\n",
              nsWriterField, nsWriterField * (RecordValues + 2) / 1000.0);
  zqx2csv::closeAllChannels(false);
  std::printf("(%llu bytes through the executor)\n", static_cast<unsigned long long>(sink.bytes));
  std::printf("(checksum %llx)\n", static_cast<unsigned long long>(checksum));
  return 0;
}
