// SPDX-License-Identifier: MIT
// Channels among other processes and interruptions: locked outputs, a run
// ended by a signal, files removed unless finished, long lines read in bounded
// pieces, and the report handed to a sink of the caller's.
#include <csignal>
#include <string>

#include "records/record-input.h"
#include "records/run-time-messages.h"
#include "platform/interruptions.h"
#include "run-end-capture.h"
#include "support/held-file.h"

namespace zqxtest {
namespace {

using zqx2csv::ChannelUse;
using zqx2csv::OpenStatus;
namespace platform = zqx::platform;

// The number POSIX systems give the hang-up signal; the run's exit status for
// an interruption is 128 + that number on every system.
#ifdef SIGHUP
constexpr int HangUp = SIGHUP;
#else
// Stands in where the headers define no SIGHUP, so the console record case below still expects 128
// + 1 = 129.
constexpr int HangUp = 1;
#endif

constexpr const char* SharingViolation =
    "The process cannot access the file because it is being used by another process.";

class ChannelSharing : public RunEndCapture {
 protected:
  void TearDown() override {
    // The pending interruption is set through a free function and outlives the fixture object.
    // Clearing it here keeps a test that stopped halfway from interrupting the next one, and it
    // comes before the base class tears down.
    platform::setInterruptionForTesting(0);
    RunEndCapture::TearDown();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
};

TEST_F(ChannelSharing, AnOutputLockedElsewhereIsRefusedUntouchedAnInputIsNot) {
  writeFile(dir_ / "held.csv", "kept\r\n");
  // The lock is taken before any channel opens the file and lasts to the end of the test, so the
  // input opening at the end meets it too.
  HeldFile holder(dir_ / "held.csv");
  ASSERT_TRUE(holder.tryLockExclusively());

  for (const OpenStatus status : {OpenStatus::Unknown, OpenStatus::Old}) {
    const RunEnd end = capture([&] { zqx2csv::openChannel(20, path("held.csv"), status); });
    EXPECT_EQ(end.exitStatus, 255);
    EXPECT_EQ(end.standardError, systemErrorReport(SharingViolation, "OPEN(UNIT=20,..."));
    // Checked after both statuses: a refused opening must not have emptied or rewritten the file.
    EXPECT_EQ(readFile(dir_ / "held.csv"), "kept\r\n");
  }
  // Read only: a control file another process holds is still read.
  EXPECT_TRUE(zqx2csv::openChannelWithStatus(1, path("held.csv"), OpenStatus::Old, ChannelUse::Input).opened());
  // The line comes back without its CR LF.
  EXPECT_EQ(zqx2csv::takeLine(1), "kept");
}

TEST_F(ChannelSharing, TheLockIsHeldUntilTheFileIsClosed) {
  zqx2csv::openChannel(20, path("out.csv"), OpenStatus::Unknown);
  HeldFile other(dir_ / "out.csv");
  // Opening the file a second time must succeed while the channel has it. That way the refusal on
  // the next line can come from the lock and not from a file that could not be opened.
  ASSERT_TRUE(other.isOpen());
  EXPECT_FALSE(other.tryLockExclusively());
  zqx2csv::closeAllChannels(false);
  EXPECT_TRUE(other.tryLockExclusively());
}

// An interruption stops the run before its next record, read or opening,
// with the signal's status; what was written before is whole.
TEST_F(ChannelSharing, AnInterruptionEndsTheRunBeforeTheNextOperation) {
  // The operations are plain function pointers, so the lambdas can capture nothing and get the
  // directory as an argument. Exit statuses are 128 + the signal's number: SIGTERM is 15, giving
  // 143, and SIGINT is 2, giving 130.
  const struct {
    const char* description;
    int signal;
    int exitStatus;
    void (*operation)(const std::string& directory);
    const char* third;
  } cases[] = {
      {"record", SIGTERM, 143, [](const std::string&) { zqx2csv::writeRecord(20, "second"); }, "WRITE(UNIT=20,..."},
      {"record built in place", SIGINT, 130, [](const std::string&) { (void)zqx2csv::beginFileRecord(20, 4); },
       "WRITE(UNIT=20,..."},
      {"console record", HangUp, 129,
       [](const std::string&) { zqx2csv::writeRecord(zqx2csv::ConsoleOutputChannel, "x"); }, "WRITE(UNIT=6,..."},
      {"read", SIGINT, 130, [](const std::string&) { (void)zqx2csv::takeLine(20); }, "READ(UNIT=20,..."},
      {"opening", SIGTERM, 143,
       [](const std::string& directory) { zqx2csv::openChannel(21, directory + "/other.csv", OpenStatus::Unknown); },
       "OPEN(UNIT=21,..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    zqx2csv::resetChannelsForTesting(0, 1);
    zqx2csv::openChannel(20, path("out.csv"), OpenStatus::Unknown);
    zqx2csv::writeRecord(20, "first");
    // Set after the first record, because a pending interruption would already stop the opening or
    // that record.
    platform::setInterruptionForTesting(c.signal);
    const RunEnd end = capture([&] { c.operation(dir_.path().string()); });
    // Cleared at once, or the next case would be interrupted while it prepares its file.
    platform::setInterruptionForTesting(0);
    EXPECT_EQ(end.exitStatus, c.exitStatus);
    EXPECT_EQ(end.standardError, runtimeErrorReport(zqx2csv::message::RunInterrupted, c.third));
    // One whole record and nothing of the second shows that the operation was stopped before it
    // wrote anything, and that the earlier record still reached the file.
    EXPECT_EQ(readFile(dir_ / "out.csv"), "first\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "other.csv"));
  }
}

TEST_F(ChannelSharing, AFileNotFinishedIsRemovedAfterTheFilesAreCompleted) {
  for (const bool finished : {false, true}) {
    SCOPED_TRACE(finished);
    zqx2csv::resetChannelsForTesting(0, 1);
    // The opening below asks for a new file, so whatever an earlier pass left has to go first.
    std::filesystem::remove(dir_ / "begun.ctl");
    zqx2csv::openChannel(1, path("begun.ctl"), OpenStatus::New);
    zqx2csv::openChannel(20, path("out.csv"), OpenStatus::Unknown);
    zqx2csv::removeUnlessFinished(1, true);
    zqx2csv::writeRecord(1, "answer");
    zqx2csv::writeRecord(20, "record");
    // Withdraws the mark set above; from here on the file outlives a failed run.
    if (finished) zqx2csv::removeUnlessFinished(1, false);
    // The error names channel 5, which is neither of the two open here: removal follows from the
    // run's end, not from an error on the marked channel.
    const RunEnd end = capture([] { zqx2csv::raiseRuntimeError(zqx2csv::message::PastEndOfFile, zqx2csv::IoOperation::Read, 5); });
    EXPECT_EQ(end.exitStatus, 255);
    EXPECT_EQ(std::filesystem::exists(dir_ / "begun.ctl"), finished);
    if (finished) {
      EXPECT_EQ(readFile(dir_ / "begun.ctl"), "answer\r\n");
    }
    EXPECT_EQ(readFile(dir_ / "out.csv"), "record\r\n");
  }
}

// Lines far longer than anything read from them: only what is needed is held.
TEST_F(ChannelSharing, LongLinesAreReadInBoundedPieces) {
  const std::string longLine(3 * zqx2csv::KeptLineLength, '=');
  writeFile(dir_ / "long.txt",
            longLine + "\nab\tc" + std::string(100, 'x') + "\n" + "\tx" + std::string(20, 'y') + "\nlast\n");
  ASSERT_TRUE(zqx2csv::openChannelWithStatus(1, path("long.txt"), OpenStatus::Old, ChannelUse::Input).opened());
  EXPECT_TRUE(zqx2csv::skipLine(1));
  const auto start = zqx2csv::takeLineStart(1, 12);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->text, "ab      cxxx");  // the TAB expanded to column 8, the rest passed over
  EXPECT_TRUE(start->cut);
  // In pieces: each continues the line where the last one stopped, TAB stops included.
  std::string joined;
  for (;;) {
    const auto piece = zqx2csv::takeLinePiece(1, 5);
    ASSERT_TRUE(piece.has_value());
    // A TAB as the last character taken can widen to eight columns, seven more than it counts for,
    // so a piece asked for at 5 may hold up to 12.
    EXPECT_LE(piece->text.size(), 5u + 7u);
    joined += piece->text;
    if (!piece->cut) break;
  }
  // The leading TAB fills columns 1 to 8, so the x lands in column 9 however the line was divided.
  EXPECT_EQ(joined, "        x" + std::string(20, 'y'));
  const auto last = zqx2csv::takeLineStart(1, 12);
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->text, "last");
  EXPECT_FALSE(last->cut);
  // The skipped line, the cut one, the one read in pieces and the last make four: a line taken in
  // several pieces counts once.
  EXPECT_EQ(zqx2csv::linesTakenFrom(1), 4);
  EXPECT_FALSE(zqx2csv::skipLine(1));
}

TEST_F(ChannelSharing, AFreeFormValueIsFoundAnywhereOnALongLineButMayNotBeEndless) {
  // Longer than two kept lengths, so a value behind these blanks lies beyond the first two pieces.
  const std::string blanks(2 * zqx2csv::KeptLineLength + 10, ' ');
  // In the third case two blanks' room is left before the kept length, so 12 falls before that
  // boundary and 345 after it; the digits must still join to 12345. The fourth has more digits
  // than the kept length and is refused, so its value is not compared.
  const struct {
    const char* description;
    std::string text;
    bool refused;
    std::int32_t value;
  } cases[] = {
      {"value first, blanks after", "5" + blanks + "junk\n", false, 5},
      {"blanks, then the value", blanks + "7\n", false, 7},
      {"a value across a piece's end", std::string(zqx2csv::KeptLineLength - 2, ' ') + "12345\n", false, 12345},
      {"a value longer than a piece", std::string(zqx2csv::KeptLineLength + 5, '9') + "\n", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    zqx2csv::resetChannelsForTesting(0, 1);
    writeFile(dir_ / "values.txt", c.text + "3\n");
    ASSERT_TRUE(zqx2csv::openChannelWithStatus(1, path("values.txt"), OpenStatus::Old, ChannelUse::Input).opened());
    std::int32_t value = 0;
    const zqx2csv::InputItem items[] = {zqx2csv::InputItem(value)};
    // Captured even where success is expected, so that a refusal shows as a mismatch in the next
    // check.
    const RunEnd end = capture([&] { zqx2csv::readFreeForm(1, items); });
    EXPECT_EQ(end.ended, c.refused);
    if (c.refused) {
      EXPECT_EQ(end.standardError, runtimeErrorReport(zqx2csv::message::InputRecordTooLong, "READ(UNIT=1,..."));
    } else {
      EXPECT_EQ(value, c.value);
      // The next read starts on the next line.
      std::int32_t next = 0;
      const zqx2csv::InputItem nextItems[] = {zqx2csv::InputItem(next)};
      zqx2csv::readFreeForm(1, nextItems);
      EXPECT_EQ(next, 3);
    }
  }
}

class KeptReport final : public zqx2csv::ReportSink {
 public:
  // Each write replaces the text before it, so the comparison below also requires the report to
  // arrive whole in a single write. The text is copied because a view does not own its characters.
  void write(std::string_view text) override { kept.assign(text); }
  std::string kept;
};

TEST_F(ChannelSharing, TheReportGoesToTheSinkGivenInsteadOfStandardError) {
  KeptReport sink;
  // Declared after the sink it points to, so it is destroyed first. It stays in force during the
  // capture below, and ending by a throw lets control come back to the test.
  const zqx2csv::RunEnd toSink(&zqx2csv::channelFiles(), &sink, &zqx2csv::endByThrowing());
  const RunEnd end = capture([] { zqx2csv::raiseRuntimeError(zqx2csv::message::NotConnected, zqx2csv::IoOperation::Write, 44); });
  EXPECT_EQ(end.exitStatus, 255);
  EXPECT_EQ(end.standardError, "");
  EXPECT_EQ(sink.kept, runtimeErrorReport(zqx2csv::message::NotConnected, "WRITE(UNIT=44,..."));
}

}  // namespace
}  // namespace zqxtest
