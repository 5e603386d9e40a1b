// SPDX-License-Identifier: MIT
// A file's blocks formatted in a ring and written from it: the same write
// calls of the same bytes as the records written one by one, and the records
// taken but not yet written given back when the run ends early.
#include <csignal>
#include <string>
#include <vector>

#include "platform/interruptions.h"
#include "platform/system-calls.h"
#include "records/file-block-ring.h"
#include "run-end-capture.h"

namespace zqxtest {
namespace {

namespace platform = zqx::platform;

std::vector<std::string> writeCalls;
int interruptAfterWrites = -1;

platform::ByteCount recordedWrite(int fd, const void* data, std::size_t size) {
  writeCalls.emplace_back(static_cast<const char*>(data), size);
  const platform::ByteCount written = platform::defaultSystemCalls().write(fd, data, size);
  if (static_cast<int>(writeCalls.size()) == interruptAfterWrites) platform::setInterruptionForTesting(SIGINT);
  return written;
}

class FileBlockRingTest : public RunEndCapture {
 protected:
  void SetUp() override {
    RunEndCapture::SetUp();
    writeCalls.clear();
    platform::SystemCalls calls = platform::defaultSystemCalls();
    calls.write = recordedWrite;
    platform::setSystemCalls(calls);
  }
  void TearDown() override {
    platform::setInterruptionForTesting(0);
    interruptAfterWrites = -1;
    RunEndCapture::TearDown();
  }

  struct Outcome {
    RunEnd end;
    std::vector<std::string> calls;
    std::string file;
  };

  // A header, then `records` records of two lines (3000 and 1200 bytes with
  // CR LF, so that they straddle blocks and the ring's end), through a ring
  // of two blocks or record by record through the channel.
  Outcome write(bool throughRing, int records) {
    writeCalls.clear();
    platform::setInterruptionForTesting(0);
    Outcome outcome;
    const std::string name = (dir_ / (throughRing ? "ring.csv" : "plain.csv")).string();
    outcome.end = capture([&] {
      zqx2csv::openChannel(20, name, zqx2csv::OpenStatus::Unknown);
      zqx2csv::RecordChannel channel(20);
      channel.putFormattedRecord("header\r\n");
      const std::vector<std::size_t> ends = {3000, 4200};
      const auto record = [](int i) {
        std::string text(2998, static_cast<char>('a' + i % 26));
        text += "\r\n" + std::string(1198, static_cast<char>('A' + i % 26)) + "\r\n";
        return text;
      };
      if (throughRing) {
        zqx2csv::FileBlockRing ring(channel, 4200, ends, 2);
        ASSERT_TRUE(ring.usable());
        zqx2csv::setPendingRecordsSource([&ring] { ring.giveBack(); });
        for (int i = 0; i < records; ++i) {
          const std::string text = record(i);
          if (char* at = ring.recordAt(i)) {
            text.copy(at, text.size());
          } else {
            ring.place(i, text.data());
          }
          ring.append(i);
        }
        ring.giveBack();
        zqx2csv::setPendingRecordsSource(nullptr);
      } else {
        for (int i = 0; i < records; ++i) {
          const std::string text = record(i);
          channel.putFormattedRecord(std::string_view(text).substr(0, 3000));
          channel.putFormattedRecord(std::string_view(text).substr(3000));
        }
      }
      zqx2csv::closeAllChannels(false);
    });
    outcome.calls = writeCalls;
    outcome.file = readFile(name);
    return outcome;
  }
};

TEST_F(FileBlockRingTest, WritesWhatTheRecordsWrittenOneByOneWrite) {
  for (const int interruptAfter : {-1, 3, 10}) {
    SCOPED_TRACE(interruptAfter);
    interruptAfterWrites = interruptAfter;
    const Outcome plain = write(false, 200);
    const Outcome ring = write(true, 200);
    EXPECT_EQ(ring.end.ended, interruptAfter > 0);
    EXPECT_EQ(ring.end.standardError, plain.end.standardError);
    EXPECT_GT(plain.calls.size(), interruptAfter > 0 ? static_cast<std::size_t>(interruptAfter) : 12u);
    EXPECT_TRUE(ring.calls == plain.calls) << "the write calls differ";
    EXPECT_TRUE(ring.file == plain.file) << "the files differ";
  }
}

}  // namespace
}  // namespace zqxtest
