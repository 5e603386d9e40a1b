// SPDX-License-Identifier: MIT
// The extraction on 1, 2 and 4 threads: the same write calls of the same
// bytes to each file in the same order, the same report and exit status, the
// same tables, whether the run completes, meets a full disk part-way, finds
// its model cut, or is interrupted between two records.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>
#ifdef __linux__
#include <sched.h>
#endif

#include "extraction-fixture.h"
#include "model/extract-series.h"
#include "parallel/run-threads.h"
#include "records/channel-units.h"
#include "records/channels.h"
#include "platform/interruptions.h"
#include "platform/process.h"
#include "platform/system-calls.h"
#include "records/run-end-capture.h"
#include "stats/sorted-series.h"
#include "zqxread/model-file.h"

namespace zqxtest {
namespace {

namespace platform = zqx::platform;

// Each run writes a model file, swaps in recordedOpen and recordedWrite, opens one CSV channel per
// selected variable, and then extracts, sorts and closes inside capture. The replaced calls share
// the global writes, which holds both the planned fault and the log, so runs must follow one
// another and not overlap. The run on one thread is the reference for those on 2 and 4. A separate
// test covers how the thread count is chosen.
constexpr int Segments = 350;
constexpr int Steps = 1200;
const std::vector<std::string> CsvNames = {"v2.csv", "v3.csv", "v4.csv"};

// What the run handed the kernel, and when it is to fail.
struct Writes {
  std::map<int, std::string> names;          // open descriptors of the output files
  std::vector<std::string> calls;            // "name:bytes" of every write, in order
  std::string failingName;                   // writes to it fail from the next one on...
  // The defaults of -1 match nothing: a count of writes starts at 0 and only grows.
  int failAfter = -1;                        // ...after this many of its writes succeeded
  int interruptAfter = -1;                   // an interruption after this many writes
  std::map<std::string, int> counts;
};
Writes writes;

int recordedOpen(const char* path, unsigned flags) {
  const int fd = platform::defaultSystemCalls().open(path, flags);
  if (fd >= 0) writes.names[fd] = std::filesystem::path(path).filename().string();
  return fd;
}

platform::ByteCount recordedWrite(int fd, const void* buffer, std::size_t size) {
  const auto found = writes.names.find(fd);
  const std::string name = found == writes.names.end() ? "?" : found->second;
  if (name == writes.failingName && writes.counts[name] == writes.failAfter) {
    writes.calls.push_back(name + ": refused");
    return 0;  // no room left
  }
  ++writes.counts[name];
  writes.calls.push_back(name + ":" + std::string(static_cast<const char*>(buffer), size));
  const platform::ByteCount written = platform::defaultSystemCalls().write(fd, buffer, size);
  if (static_cast<int>(writes.calls.size()) == writes.interruptAfter) platform::setInterruptionForTesting(SIGINT);
  return written;
}

struct Outcome {
  RunEnd end;
  std::vector<std::string> calls;
  std::map<std::string, std::string> files;
  std::vector<std::uint32_t> tables;  // step times' and every sorted series' bits, when complete
};

class ExtractionOnThreads : public RunEndCapture {
 protected:
  void TearDown() override {
    zqx2csv::setRunThreads(0);
    platform::setInterruptionForTesting(0);
    RunEndCapture::TearDown();
  }

  static ModelFileSpec model() {
    ModelFileSpec spec;
    spec.segmentCount = Segments;
    spec.names = {"VOLUME", "A", "B", "C"};
    for (int t = 1; t <= Steps; ++t) spec.times.push_back(t / 24.0);
    spec.value = [](int v, int s, int t) {
      // Puts NaN among the values and the volumes: v 1, s 1, t 87 gives 7 + 3 + 87 = 97.
      if ((v * 7 + s * 3 + t) % 97 == 0) return std::bit_cast<float>(0x7FC00000u);
      // Values run from -100 to 150 in steps of 1/8, which float holds exactly; v 1, s 1, t 1
      // gives 155 / 8 - 100 = -80.625. Volumes follow the same formula and can be negative.
      return static_cast<float>((v * 131 + s * 17 + t * 7) % 2001) / 8.0f - 100.0f;
    };
    return spec;
  }

  // One extraction on `threads` threads in a fresh folder; `prepare` may
  // change the model file once it is open.
  Outcome run(int threads, const Writes& plan, const std::function<void(const std::filesystem::path&)>& prepare) {
    TempDir dir;
    const auto modelPath = dir / "model.zqx";
    writeModelFile(modelPath, model());
    zqx2csv::resetChannelsForTesting(0, 1);
    platform::setInterruptionForTesting(0);
    writes = plan;
    platform::SystemCalls calls = platform::defaultSystemCalls();
    calls.open = recordedOpen;
    calls.write = recordedWrite;
    platform::setSystemCalls(calls);
    zqx2csv::setRunThreads(threads);

    zqx2csv::RunConfig config;
    config.variableIndices = {2, 3, 4};
    config.volumeVariableIndex = 1;
    for (int s = Segments; s > 50; --s) config.segmentNumbers.push_back(s);
    config.zoneSegments = {{1, 2, 3, 60, 61}, {300, 7, 7}, {350}};
    for (std::size_t v = 0; v < CsvNames.size(); ++v) {
      zqx2csv::openChannel(zqx2csv::variableCsvChannel(static_cast<int>(v + 1)), (dir / CsvNames[v]).string(),
                           zqx2csv::OpenStatus::Unknown);
    }
    const zqx::ModelFile file(modelPath);
    zqx2csv::ModelInventory inventory;
    inventory.stepCount = file.stepCount();
    inventory.modelVariableCount = file.variableCount();
    prepare(modelPath);

    Outcome outcome;
    outcome.end = capture([&] {
      zqx2csv::ExtractedSeries series = zqx2csv::extractSeries(config, inventory, file, hooks());
      zqx2csv::sortEverySeries(series.segmentSeries, noProgress_);
      zqx2csv::sortEverySeries(series.zoneSeries, noProgress_);
      for (const double time : series.stepTimes) {
        const auto bits = std::bit_cast<std::uint64_t>(time);
        outcome.tables.push_back(static_cast<std::uint32_t>(bits));
        outcome.tables.push_back(static_cast<std::uint32_t>(bits >> 32));
      }
      for (const zqx2csv::SeriesTable* table : {&series.segmentSeries, &series.zoneSeries}) {
        for (std::int32_t place = 1; place <= table->places(); ++place)
          for (std::int32_t variable = 1; variable <= table->variables(); ++variable)
            for (const float value : table->series(variable, place))
              outcome.tables.push_back(std::bit_cast<std::uint32_t>(value));
      }
      zqx2csv::closeAllChannels(false);
    });
    zqx2csv::resetChannelsForTesting(0, 1);
    platform::setSystemCalls(platform::defaultSystemCalls());
    outcome.calls = writes.calls;
    for (const std::string& name : CsvNames) outcome.files[name] = readFile(dir / name);
    return outcome;
  }
};

TEST_F(ExtractionOnThreads, TheKernelGetsTheWritesOfOneThread) {
  struct Case {
    const char* what;
    Writes plan;
    std::function<void(const std::filesystem::path&)> prepare;
    bool completes;
  };
  const auto nothing = [](const std::filesystem::path&) {};
  Writes fullDisk;
  fullDisk.failingName = "v3.csv";
  fullDisk.failAfter = 60;  // write calls: well into the second block of steps
  Writes interrupted;
  interrupted.interruptAfter = 154;
  const Case cases[] = {
      {"the whole run", {}, nothing, true},
      {"a full disk under the second file", fullDisk, nothing, false},
      {"the model cut once it was opened",
       {},
       [](const std::filesystem::path& model) {
         std::filesystem::resize_file(model, std::filesystem::file_size(model) * 4 / 5);
       },
       false},
      {"an interruption between two records", interrupted, nothing, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome one = run(1, c.plan, c.prepare);
    EXPECT_EQ(one.end.ended, !c.completes);
    if (c.plan.failAfter > 0 || c.plan.interruptAfter > 0 || c.completes) {
      EXPECT_GT(one.calls.size(), 150u);
    }
    if (c.completes) {
      EXPECT_FALSE(one.tables.empty());
    }
    for (const int threads : {2, 4}) {
      SCOPED_TRACE(threads);
      const Outcome many = run(threads, c.plan, c.prepare);
      EXPECT_EQ(many.end.ended, one.end.ended);
      EXPECT_EQ(many.end.exitStatus, one.end.exitStatus);
      EXPECT_EQ(many.end.standardError, one.end.standardError);
      EXPECT_EQ(many.calls.size(), one.calls.size());
      EXPECT_TRUE(many.calls == one.calls) << "the write calls differ";
      EXPECT_TRUE(many.files == one.files) << "the files differ";
      EXPECT_TRUE(many.tables == one.tables) << "the tables differ";
    }
  }
}

TEST(RunThreads, TheDefaultIsTheProcessorsThisProcessMayUse) {
  zqx2csv::setRunThreads(0);
  const int threads = zqx2csv::runThreads();
  EXPECT_GE(threads, 1);
  EXPECT_EQ(threads, static_cast<int>(zqx::platform::availableProcessors()));
  EXPECT_LE(threads, static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
#ifdef __linux__
  // Bound to one processor, the process has one thread.
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (std::size_t cpu = 0; cpu < static_cast<std::size_t>(CPU_SETSIZE); ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(zqx::platform::availableProcessors(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
#endif
  zqx2csv::setRunThreads(3);
  EXPECT_EQ(zqx2csv::runThreads(), 3);
  zqx2csv::setRunThreads(0);
}

#ifndef _WIN32
// A worker is born with the interruption signals blocked: a signal sent as it
// starts goes to the main thread, whose waiting write it must cut short. The
// thread that started it gets its own mask back.
TEST(RunThreads, AWorkerNeverTakesAnInterruptionFromItsFirstInstruction) {
  sigset_t atBirth;
  sigemptyset(&atBirth);
  std::thread worker;
  zqx::platform::startWithoutInterruptions([&] {
    worker = std::thread([&] { pthread_sigmask(SIG_BLOCK, nullptr, &atBirth); });
  });
  worker.join();
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_EQ(sigismember(&atBirth, signal), 1) << signal;
  sigset_t here;
  pthread_sigmask(SIG_BLOCK, nullptr, &here);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) EXPECT_EQ(sigismember(&here, signal), 0) << signal;
}
#endif

}  // namespace
}  // namespace zqxtest
