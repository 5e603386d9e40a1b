// SPDX-License-Identifier: MIT
// An interrupted run completes its files without waiting for a pipe whose
// reader has stopped reading: one signal ends the run.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "records/run-time-messages.h"
#include "platform/interruptions.h"
#include "run-end-capture.h"

namespace zqxtest {
namespace {

namespace platform = zqx::platform;

class InterruptedCompletion : public RunEndCapture {
 protected:
  void TearDown() override {
    platform::setInterruptionForTesting(0);
    RunEndCapture::TearDown();
  }
};

TEST_F(InterruptedCompletion, GivesUpOnAFullPipeAndEndsWithTheReport) {
#ifdef _WIN32
  GTEST_SKIP() << "FIFOs and Unix signals are POSIX only";
#else
  const std::string fifo = (dir_ / "pipe.csv").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  openedFds_.push_back(reader);
  zqx2csv::openChannel(20, fifo, zqx2csv::OpenStatus::Old);
  // Another writer fills the pipe; the reader never reads.
  const int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  openedFds_.push_back(filler);
  const std::string chunk(4096, 'x');
  while (write(filler, chunk.data(), chunk.size()) > 0) {
  }
  zqx2csv::writeRecord(20, "formatted before the signal");

  platform::setInterruptionForTesting(SIGINT);
  const RunEnd end = capture([] { zqx2csv::writeRecord(20, "after"); });
  EXPECT_EQ(end.exitStatus, 130);
  EXPECT_EQ(end.standardError, runtimeErrorReport(zqx2csv::message::RunInterrupted, "WRITE(UNIT=20,..."));
#endif
}

}  // namespace
}  // namespace zqxtest
