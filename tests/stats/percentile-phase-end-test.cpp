// SPDX-License-Identifier: MIT
// How the percentile phase ends early: an interruption is answered between
// series, with the report of the console write that follows the phase.
#include <csignal>
#include <cstdint>

#include "platform/interruptions.h"
#include "records/run-end-capture.h"
#include "records/run-time-messages.h"
#include "parallel/run-threads.h"
#include "stats/sorted-series.h"

namespace zqxtest {
namespace {

class PercentilePhaseEnd : public RunEndCapture {
 protected:
  void TearDown() override {
    zqx::platform::setInterruptionForTesting(0);
    zqx2csv::setRunThreads(0);
    RunEndCapture::TearDown();
  }
};

TEST_F(PercentilePhaseEnd, AnInterruptionStopsTheSelectionBetweenSeries) {
  zqx2csv::SeriesTable table(5000, 4, 50);
  for (std::size_t i = 0; i < table.values().size(); ++i) table.values()[i] = static_cast<float>(i % 977);
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    zqx2csv::setRunThreads(threads);
    zqx::platform::setInterruptionForTesting(SIGINT);
    const RunEnd end = capture([&] { (void)zqx2csv::percentilesOfEverySeries(table, noProgress_); });
    EXPECT_TRUE(end.ended);
    EXPECT_EQ(end.exitStatus, 130);
    EXPECT_EQ(end.standardError, runtimeErrorReport(zqx2csv::message::RunInterrupted, "WRITE(UNIT=6,..."));
  }
}

}  // namespace
}  // namespace zqxtest
