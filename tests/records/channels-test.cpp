// SPDX-License-Identifier: MIT
// Channels: blocks and console records, opening by status and name, one file
// on one channel only, and every failure of the operating system reported.
#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "parallel/run-threads.h"
#include "platform/files.h"
#include "platform/system-calls.h"
#include "run-end-capture.h"

namespace zqxtest {
namespace {

using zqx2csv::ChannelUse;
using zqx2csv::OpenStatus;
namespace platform = zqx::platform;

// State of the injected operating-system calls (plain functions, so globals).
struct Injected {
  // Caps what one write takes, so that the caller meets short counts and has to send the rest
  // itself.
  std::size_t maxBytesPerWrite = 0;  // 0: no limit
  std::string fullPathSuffix;        // files whose name ends so fill up...
  std::size_t roomInFullFile = 0;    // ...after this many bytes
  // Bytes already let through to the full file. injectedWrite trims each write to the room left
  // before adding it here, so the unsigned difference roomInFullFile - writtenToFullFile does not
  // wrap.
  std::size_t writtenToFullFile = 0;
  // Set by injectedOpen when a name ends in fullPathSuffix; a later matching open replaces it. The
  // room limit and the injected close error apply to this descriptor alone.
  int fullFd = -1;
  // Counts down: this many writes fail with EINTR before one is let through.
  int interruptNextWrites = 0;
  bool refuseReadWriteOpen = false;
  // An errno value for injectedClose to report on the full file; with 0 the real result of the
  // close stands.
  int closeError = 0;
  int writeCalls = 0;
  int readCalls = 0;
  // A disk that has no room for the file ending in fullPathSuffix until a
  // file has been cut, each cut taking cutDelay.
  bool roomOnlyAfterACut = false;
  // Slept at the start of each cut, to hold the cutting thread back while the writing thread gets
  // ahead of it.
  std::chrono::milliseconds cutDelay{0};
};
// SetUp replaces this object whole, so no limit, count or descriptor carries over from one test to
// the next.
Injected injected;
// The cuts made, on any thread, and by which (read once the cuts are made).
std::atomic<int> cutsMade{0};
std::vector<std::thread::id> cuttingThreads;

// Refuses only the combined read-write access mode, with EACCES, whatever the real permissions of
// the file are. A read-only open of the same name still reaches the system, which is what lets a
// test tell a fallback to reading from an outright refusal.
int injectedOpen(const char* path, unsigned flags) {
  if (injected.refuseReadWriteOpen && (flags & platform::OpenAccessMask) == platform::OpenReadWrite) {
    errno = EACCES;
    return -1;
  }
  const int fd = platform::defaultSystemCalls().open(path, flags);
  const std::string name(path);
  const auto& suffix = injected.fullPathSuffix;
  if (!suffix.empty() && name.size() >= suffix.size() && name.ends_with(suffix)) injected.fullFd = fd;
  return fd;
}

// Applies the injected conditions in a fixed order: an interruption comes first and consumes
// nothing, then the size is capped, then the disk's room is checked. The room is therefore charged
// with the capped size, not with the size the caller asked for.
platform::ByteCount injectedWrite(int fd, const void* data, std::size_t size) {
  ++injected.writeCalls;
  if (injected.interruptNextWrites > 0) {
    --injected.interruptNextWrites;
    errno = EINTR;
    return -1;
  }
  if (injected.maxBytesPerWrite != 0) size = std::min(size, injected.maxBytesPerWrite);
  // In this mode the room depends on the cuts alone: until one has been made each write to the
  // file fails, and afterwards roomInFullFile plays no part.
  if (fd == injected.fullFd && injected.roomOnlyAfterACut && cutsMade == 0) {
    errno = ENOSPC;
    return -1;
  }
  if (fd == injected.fullFd && !injected.roomOnlyAfterACut) {
    // A write larger than the room succeeds in part, and only the next one fails. With room for
    // 10000 bytes and 9000 written, a write of 4000 returns 1000 and the following write gets
    // ENOSPC.
    const std::size_t room = injected.roomInFullFile - injected.writtenToFullFile;
    if (room == 0) {
      errno = ENOSPC;
      return -1;
    }
    size = std::min(size, room);
    injected.writtenToFullFile += size;
  }
  return platform::defaultSystemCalls().write(fd, data, size);
}

platform::ByteCount countedRead(int fd, void* data, std::size_t size) {
  ++injected.readCalls;
  return platform::defaultSystemCalls().read(fd, data, size);
}

// The count goes up only after the real truncate has returned, because injectedWrite takes a
// nonzero cutsMade to mean that the room is there. Counting earlier would let a write through
// while the old content still filled the disk.
int injectedTruncate(int fd, platform::FileOffset length) {
  std::this_thread::sleep_for(injected.cutDelay);
  cuttingThreads.push_back(std::this_thread::get_id());
  const int result = platform::defaultSystemCalls().truncate(fd, length);
  ++cutsMade;
  return result;
}

// The descriptor is really closed before the error is reported, so an injected failure leaks no
// descriptor into the tests that follow.
int injectedClose(int fd) {
  const int result = platform::defaultSystemCalls().close(fd);
  if (injected.closeError != 0 && fd == injected.fullFd) {
    errno = injected.closeError;
    return -1;
  }
  return result;
}

class Channels : public RunEndCapture {
 protected:
  // Starts from the default calls and replaces five of them, so the others keep reaching the
  // system. The injected state is cleared before the calls are installed, so that none of them
  // runs with the settings of an earlier test.
  void SetUp() override {
    RunEndCapture::SetUp();
    injected = Injected{};
    cutsMade = 0;
    cuttingThreads.clear();
    platform::SystemCalls calls = platform::defaultSystemCalls();
    calls.open = injectedOpen;
    calls.write = injectedWrite;
    calls.read = countedRead;
    calls.close = injectedClose;
    calls.truncate = injectedTruncate;
    platform::setSystemCalls(calls);
  }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string content(const std::string& name) const { return readFile(dir_ / name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir_ / name); }

  // Device and inode together name the file itself, so two spellings of one path give equal
  // identities. The file has to exist, as its status is read from the disk.
  static zqx2csv::FileIdentity identityOf(const std::string& file) {
    platform::FileStatus status;
    EXPECT_EQ(platform::pathStatus(file.c_str(), status), 0);
    return {status.device, status.inode};
  }
};

TEST_F(Channels, FileOutputGoesOutInWholeBlocksAndIsCompletedAtTheEnd) {
  const std::string record(98, 'r');  // 100 bytes with CR LF
  // Block / 100 records of 100 bytes come to at most one block, and one more record passes its
  // end. Were a block 8192 bytes, 81 records would make 8100 bytes, all held back; the 82nd would
  // make 8200, of which 8192 go out and 8 wait for the close.
  constexpr std::size_t Block = zqx2csv::FileBlockBytes;
  std::string expected;
  const RunEnd end = capture([&] {
    zqx2csv::openChannel(20, path("out.csv"), OpenStatus::Unknown);
    for (std::size_t i = 0; i < Block / 100; ++i) {
      zqx2csv::writeRecord(20, record);
      expected += record + "\r\n";
    }
    EXPECT_EQ(content("out.csv"), "");  // still one partial block
    zqx2csv::writeRecord(20, record);
    expected += record + "\r\n";
    EXPECT_EQ(content("out.csv"), expected.substr(0, Block));
    zqx2csv::closeAllChannels(false);
  });
  EXPECT_FALSE(end.ended);
  EXPECT_EQ(content("out.csv"), expected);
  EXPECT_FALSE(zqx2csv::isChannelConnected(20));
}

TEST_F(Channels, ARecordLongerThanABlockIsWrittenWhole) {
  const std::string record(20000, 'x');
  capture([&] {
    zqx2csv::openChannel(20, path("long.csv"), OpenStatus::New);
    zqx2csv::writeRecord(20, record);
    // An empty record still gets its terminator, hence the second CR LF in the expected content.
    zqx2csv::writeRecord(20, "");
    zqx2csv::closeAllChannels(false);
  });
  EXPECT_EQ(content("long.csv"), record + "\r\n\r\n");
}

TEST_F(Channels, EveryConsoleRecordIsOneWriteWithItsTerminator) {
  useConsole("");
  // Counted from here so that writes made while the console is set up do not enter the total. Two
  // records may cost two writes: sending the text and its CR LF apart would make more.
  const int before = injected.writeCalls;
  capture([&] {
    zqx2csv::writeRecord(zqx2csv::ConsoleOutputChannel, " Enter the name:");
    EXPECT_EQ(consoleOutput(), " Enter the name:\r\n");  // visible before any read
    zqx2csv::writeRecord(zqx2csv::ConsoleOutputChannel, "");
  });
  EXPECT_EQ(injected.writeCalls - before, 2);
  EXPECT_EQ(consoleOutput(), " Enter the name:\r\n\r\n");
}

TEST_F(Channels, AnExistingFileIsReplacedOnlyOnceItIsWritten) {
  // Longer than either new record, so that a file overwritten without being cut would show a tail
  // of it.
  const std::string old = "old content that is longer than what the run writes\r\n";
  writeFile(dir_ / "written.csv", old);
  writeFile(dir_ / "unwritten.csv", old);
  writeFile(dir_ / "old.csv", old);
  capture([&] {
    zqx2csv::openChannel(20, path("written.csv"), OpenStatus::Unknown);
    zqx2csv::openChannel(21, path("unwritten.csv"), OpenStatus::Unknown);
    // A file opened as Old is replaced by its first write just as an Unknown one is. The status
    // only decides whether the opening succeeds.
    zqx2csv::openChannel(22, path("old.csv"), OpenStatus::Old);
    zqx2csv::writeRecord(20, "new");
    zqx2csv::writeRecord(22, "x");
    EXPECT_EQ(content("written.csv"), old);  // nothing cut at the opening
    zqx2csv::closeAllChannels(false);
  });
  EXPECT_EQ(content("written.csv"), "new\r\n");
  EXPECT_EQ(content("unwritten.csv"), old);
  EXPECT_EQ(content("old.csv"), "x\r\n");
}

// With the cutting worker, the earlier content goes as on one thread: a file
// written for several blocks before the worker comes to its cut (it is slow
// with the file before) holds only its new records, one written less than a
// block is cut at the end, one never written keeps its content.
TEST_F(Channels, TheCuttingWorkerLeavesWhatTheWriteWouldHaveCut) {
  constexpr std::size_t Block = zqx2csv::FileBlockBytes;
  // Five blocks are more than any of these files receives, so a cut that was left out, or made to
  // the wrong length, would leave some of the 'o' bytes behind.
  const std::string old(5 * Block, 'o');
  for (const char* name : {"first.csv", "long.csv", "short.csv", "unwritten.csv"}) writeFile(dir_ / name, old);
  injected.cutDelay = std::chrono::milliseconds(30);
  const std::string record(98, 'n');
  std::string first;
  std::string expected;
  const RunEnd end = capture([&] {
    zqx2csv::cutReplacedFilesOnWorker(zqx2csv::startWorker);
    zqx2csv::openChannel(20, path("first.csv"), OpenStatus::Unknown);
    zqx2csv::openChannel(21, path("long.csv"), OpenStatus::Unknown);
    zqx2csv::openChannel(22, path("short.csv"), OpenStatus::Unknown);
    zqx2csv::openChannel(23, path("unwritten.csv"), OpenStatus::Unknown);
    // One record more than fits in a block, so that the first block goes out and the cut of
    // first.csv is due while the loops below are still writing.
    for (std::size_t i = 0; i <= Block / 100; ++i) {
      zqx2csv::writeRecord(20, record);
      first += record + "\r\n";
    }
    // Close to three blocks, so at least two go out during the loop. The worker is still sleeping
    // over first.csv at that time, and its later cut of long.csv must not take away the blocks
    // already written there.
    for (std::size_t i = 0; i < 3 * Block / 100; ++i) {
      zqx2csv::writeRecord(21, record);
      expected += record + "\r\n";
    }
    zqx2csv::writeRecord(22, "short");
    zqx2csv::closeAllChannels(false);
  });
  EXPECT_FALSE(end.ended);
  EXPECT_EQ(content("first.csv"), first);
  EXPECT_EQ(content("long.csv"), expected);
  EXPECT_EQ(content("short.csv"), "short\r\n");
  EXPECT_EQ(content("unwritten.csv"), old);
  // One cut each for the first, long and short files and none for the unwritten one. This is an
  // ASSERT because the lines below index the vector.
  ASSERT_EQ(cuttingThreads.size(), 3u);
  EXPECT_NE(cuttingThreads[0], std::this_thread::get_id());  // first and long, on the worker
  EXPECT_NE(cuttingThreads[1], std::this_thread::get_id());
}

// A write that finds the disk full while a replaced file's cut is still
// waiting on the worker tries again once the cuts are made, as the room they
// free would already be there on one thread.
TEST_F(Channels, AFullDiskWaitsForTheRoomOfTheCutsNotYetMade) {
  constexpr std::size_t Block = zqx2csv::FileBlockBytes;
  writeFile(dir_ / "old.csv", std::string(5 * Block, 'o'));
  // The limit is on the new file, while the room has to come from old.csv, whose cut sleeps for 50
  // ms on the worker. The first block of new.csv thus normally meets ENOSPC before that cut is
  // made.
  injected.fullPathSuffix = "new.csv";
  injected.roomOnlyAfterACut = true;
  injected.cutDelay = std::chrono::milliseconds(50);
  const std::string record(98, 'r');
  std::string expected;
  const RunEnd end = capture([&] {
    zqx2csv::cutReplacedFilesOnWorker(zqx2csv::startWorker);
    zqx2csv::openChannel(20, path("old.csv"), OpenStatus::Unknown);
    zqx2csv::openChannel(21, path("new.csv"), OpenStatus::Unknown);
    for (std::size_t i = 0; i <= Block / 100; ++i) zqx2csv::writeRecord(20, record);  // the first block out
    for (std::size_t i = 0; i <= Block / 100; ++i) {
      zqx2csv::writeRecord(21, record);
      expected += record + "\r\n";
    }
    zqx2csv::closeAllChannels(false);
  });
  EXPECT_FALSE(end.ended) << end.standardError;
  EXPECT_EQ(content("new.csv"), expected);
  // Only the new records, in whole hundreds of bytes: the five old blocks were cut although the
  // write to new.csv had to wait for it.
  EXPECT_EQ(content("old.csv").size(), (Block / 100 + 1) * 100);
}

// Channel 1 is used again after two refusals, which works only because a refused opening leaves
// the channel unconnected. Old demands a file that exists, New one that does not, and Unknown
// takes either.
TEST_F(Channels, StatusesDecideWhichFilesMayBeOpenedOrCreated) {
  writeFile(dir_ / "present", "p");
  EXPECT_FALSE(zqx2csv::openChannelWithStatus(1, path("absent"), OpenStatus::Old).opened());
  EXPECT_FALSE(exists("absent"));
  EXPECT_FALSE(zqx2csv::isChannelConnected(1));
  EXPECT_FALSE(zqx2csv::openChannelWithStatus(1, path("present"), OpenStatus::New).opened());
  EXPECT_TRUE(zqx2csv::openChannelWithStatus(1, path("present"), OpenStatus::Old).opened());
  EXPECT_TRUE(zqx2csv::openChannelWithStatus(2, path("made-new"), OpenStatus::New).opened());
  EXPECT_TRUE(zqx2csv::openChannelWithStatus(3, path("made-unknown"), OpenStatus::Unknown).opened());
  EXPECT_TRUE(exists("made-new"));
  EXPECT_TRUE(exists("made-unknown"));
  EXPECT_EQ(content("present"), "p");
}

// Each case tries channel 1 while channel 20 holds taken.csv. Two of the refusals come from the
// system and carry its error; the other three are decided before that and leave systemError at 0.
TEST_F(Channels, AnOpenWithStatusSaysWhyItFailedInTheReportsWords) {
  writeFile(dir_ / "present", "p");
  zqx2csv::openChannel(20, path("taken.csv"), OpenStatus::Unknown);
  const struct {
    const char* what;
    std::string name;
    OpenStatus status;
    zqx2csv::ChannelOpenResult result;
    std::string text;
  } cases[] = {
      {"blank name", "   ", OpenStatus::Unknown, zqx2csv::ChannelOpenResult::BadFileSpecification,
       "Bad file specification"},
      {"new on an existing file", path("present"), OpenStatus::New, zqx2csv::ChannelOpenResult::NewForExistingFile,
       "Status 'NEW' specified for an existing file"},
      {"a file another channel has", path("taken.csv"), OpenStatus::Old,
       zqx2csv::ChannelOpenResult::AlreadyConnected, "File already connected to another unit"},
      {"old on a missing file", path("absent"), OpenStatus::Old, zqx2csv::ChannelOpenResult::RefusedBySystem,
       "The system cannot find the file specified."},
      {"a missing folder", path("no-such-dir/x.csv"), OpenStatus::Unknown,
       zqx2csv::ChannelOpenResult::RefusedBySystem, "The system cannot find the path specified."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const zqx2csv::ChannelOpenStatus status = zqx2csv::openChannelWithStatus(1, c.name, c.status);
    EXPECT_EQ(status.result, c.result);
    EXPECT_EQ(status.systemError != 0, c.result == zqx2csv::ChannelOpenResult::RefusedBySystem);
    // The text needs the name as well as the status: a missing file and a missing folder both give
    // ENOENT from open, yet they are worded differently.
    EXPECT_EQ(zqx2csv::channelOpenStatusText(status, c.name), c.text);
  }
  EXPECT_EQ(zqx2csv::channelOpenStatusText(zqx2csv::openChannelWithStatus(1, path("present"), OpenStatus::Old),
                                           path("present")),
            "");
  zqx2csv::closeAllChannels(false);
}

// One refused opening and the complete report expected on standard error. Refusals that the
// channels decide themselves use runtimeErrorReport, those that come from the system use
// systemErrorReport.
struct OpenFailureCase {
  const char* what;
  std::string name;  // relative to the test directory, or empty
  OpenStatus status;
  std::string expectedReport;
};

TEST_F(Channels, AFailedOpenWithoutStatusEndsTheRun) {
  writeFile(dir_ / "present", "p");
  writeFile(dir_ / "plain-file", "f");
  const std::vector<OpenFailureCase> cases = {
      {"new on an existing file", "present", OpenStatus::New,
       runtimeErrorReport("Status 'NEW' specified for an existing file", "OPEN(UNIT=1,...")},
      {"old on a missing file", "absent", OpenStatus::Old,
       systemErrorReport("The system cannot find the file specified.", "OPEN(UNIT=1,...")},
      {"missing directory", "no-such-dir/x.csv", OpenStatus::Unknown,
       systemErrorReport("The system cannot find the path specified.", "OPEN(UNIT=1,...")},
      {"a file used as a directory", "plain-file/x.csv", OpenStatus::Unknown,
       systemErrorReport("The system cannot find the path specified.", "OPEN(UNIT=1,...")},
      {"a directory", ".", OpenStatus::Old, systemErrorReport(std::strerror(EISDIR), "OPEN(UNIT=1,...")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same opening is tried both ways: openChannel ends the run with status 255 and a report,
    // and openChannelWithStatus hands the refusal back to its caller and lets the run go on.
    const RunEnd end = capture([&] { zqx2csv::openChannel(1, path(c.name), c.status); });
    EXPECT_EQ(end.exitStatus, 255);
    EXPECT_EQ(end.standardError, c.expectedReport);
    EXPECT_FALSE(zqx2csv::openChannelWithStatus(1, path(c.name), c.status).opened());
  }
  EXPECT_EQ(content("present"), "p");
}

// Works in the test directory with relative names, since blanks in front of an absolute path would
// test less. The strings holding a NUL are built with an explicit length, as a plain literal would
// stop at the NUL before the channel code saw it.
TEST_F(Channels, NamesAreCutAtNulAndTrimmed) {
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());
  const std::vector<std::string> spellings = {
      std::string("out.csv\0  garbage", 17), "  out.csv   ", std::string("out.csv\0", 8) + std::string(171, ' ')};
  for (const auto& spelling : spellings) {
    EXPECT_TRUE(zqx2csv::openChannelWithStatus(20, spelling, OpenStatus::Unknown).opened());
    EXPECT_TRUE(exists("out.csv"));
    zqx2csv::closeAllChannels(false);
    // Removed after each spelling, so that the next exists check proves a new creation under the
    // trimmed name and not a leftover.
    std::filesystem::remove(dir_ / "out.csv");
  }
  // The last of these has text only after its NUL, so nothing is left of it once it is cut, and it
  // counts as blank like the other two.
  for (const std::string& empty : {std::string(), std::string("    "), std::string("\0out.csv", 8)}) {
    const RunEnd end = capture([&] { zqx2csv::openChannel(20, empty, OpenStatus::Unknown); });
    EXPECT_EQ(end.standardError, runtimeErrorReport("Bad file specification", "OPEN(UNIT=20,..."));
    EXPECT_FALSE(zqx2csv::openChannelWithStatus(20, empty, OpenStatus::Unknown).opened());
  }
  // The working directory belongs to the whole process. The checks above are EXPECTs, which go on
  // after a failure, so a failed check does not keep this line from running.
  std::filesystem::current_path(previous);
}

TEST_F(Channels, ReopeningKeepsTheSameFileAndCompletesAnotherFirst) {
  capture([&] {
    zqx2csv::openChannel(30, path("a.csv"), OpenStatus::Unknown);
    zqx2csv::writeRecord(30, "first");
    // The blanks around the name make it a different string for the same file. Channel 30 has to
    // carry on behind "first"; treating this as a new opening would replace the file and lose that
    // record.
    zqx2csv::openChannel(30, "  " + path("a.csv") + " ", OpenStatus::Unknown);
    zqx2csv::writeRecord(30, "second");
    // Channel 30 moves to another file without an explicit close, so the buffered records of a.csv
    // must reach the disk here, before the channel's state is taken over by b.csv.
    zqx2csv::openChannel(30, path("b.csv"), OpenStatus::Unknown);
    EXPECT_EQ(content("a.csv"), "first\r\nsecond\r\n");  // completed before b.csv opened
    zqx2csv::writeRecord(30, "third");
    zqx2csv::closeAllChannels(false);
  });
  EXPECT_EQ(content("a.csv"), "first\r\nsecond\r\n");
  EXPECT_EQ(content("b.csv"), "third\r\n");
}

// Covers two reasons for one refusal: the file is already on another channel, or it has been
// protected without being on any. Both comparisons go by file identity, and the added "." makes a
// path that differs as text only.
TEST_F(Channels, OneFileIsNeverConnectedToTwoChannels) {
  writeFile(dir_ / "model.zqx", "model bytes");
  RunEnd end = capture([&] {
    zqx2csv::openChannel(20, path("shared.csv"), OpenStatus::Unknown);
    zqx2csv::writeRecord(20, "kept");
    EXPECT_EQ(zqx2csv::channelConnectedTo(identityOf(path("shared.csv"))), 20);
    EXPECT_FALSE(zqx2csv::openChannelWithStatus(21, (dir_ / "." / "shared.csv").string(), OpenStatus::Old).opened());
    EXPECT_FALSE(zqx2csv::isChannelConnected(21));
    zqx2csv::openChannel(21, (dir_ / "." / "shared.csv").string(), OpenStatus::Unknown);
  });
  EXPECT_EQ(end.standardError, runtimeErrorReport("File already connected to another unit", "OPEN(UNIT=21,..."));
  // The record was still buffered when the second opening ended the run; the end of the run
  // completes the files that are open.
  EXPECT_EQ(content("shared.csv"), "kept\r\n");

  zqx2csv::resetChannelsForTesting();
  end = capture([&] {
    zqx2csv::protectFile(identityOf(path("model.zqx")));
    // A protected file belongs to no channel, so there is no number to return, and yet opening it
    // below gives the same report as a connected one.
    EXPECT_FALSE(zqx2csv::channelConnectedTo(identityOf(path("model.zqx"))).has_value());
    zqx2csv::openChannel(30, path("model.zqx"), OpenStatus::Unknown);
  });
  EXPECT_EQ(end.standardError, runtimeErrorReport("File already connected to another unit", "OPEN(UNIT=30,..."));
  EXPECT_EQ(content("model.zqx"), "model bytes");
}

// Only a file the run reads (the control file) falls back to reading: an
// output that cannot be written is refused at its opening, before anything
// of it or of the files after it is replaced.
TEST_F(Channels, AFileThatCannotBeWrittenIsOpenedForReadingOnlyWhenItIsOnlyRead) {
  writeFile(dir_ / "locked.ctl", "line one\r\n");
  injected.refuseReadWriteOpen = true;
  const RunEnd end = capture([&] {
    // ChannelUse::Input is what permits the second attempt with read-only access. The calls
    // further down leave it out and are refused.
    EXPECT_TRUE(zqx2csv::openChannelWithStatus(1, path("locked.ctl"), OpenStatus::Old, ChannelUse::Input).opened());
    EXPECT_EQ(zqx2csv::takeLine(1), "line one");
    // The fallback shows only now: the first write, not the opening, ends the run, and the report
    // names the WRITE.
    zqx2csv::writeRecord(1, "more");
  });
  EXPECT_EQ(end.standardError, runtimeErrorReport("File not open for write", "WRITE(UNIT=1,..."));
  EXPECT_EQ(content("locked.ctl"), "line one\r\n");

  zqx2csv::resetChannelsForTesting();
  writeFile(dir_ / "earlier.csv", "earlier results\r\n");
  const RunEnd output = capture([&] { zqx2csv::openChannel(20, path("earlier.csv"), OpenStatus::Unknown); });
  EXPECT_EQ(output.standardError, systemErrorReport("Access Denied.", "OPEN(UNIT=20,..."));
  EXPECT_EQ(content("earlier.csv"), "earlier results\r\n");

  zqx2csv::resetChannelsForTesting();
  // The try of an output gives the same report as the real opening, with the unit number it was
  // passed, and ends the run in the same way.
  const RunEnd tried = capture([&] { zqx2csv::tryOutputOpening(30, path("earlier.csv")); });
  EXPECT_EQ(tried.standardError, systemErrorReport("Access Denied.", "OPEN(UNIT=30,..."));
  EXPECT_EQ(content("earlier.csv"), "earlier results\r\n");

  // Creating a file needs the refused access as well, so the refusal must leave no empty file
  // behind.
  const RunEnd refused = capture([&] { zqx2csv::openChannel(1, path("absent"), OpenStatus::Unknown); });
  EXPECT_EQ(refused.standardError, systemErrorReport("Access Denied.", "OPEN(UNIT=1,..."));
  EXPECT_FALSE(exists("absent"));
}

// The try of an output changes nothing: a missing file stays missing, an
// existing one keeps its bytes, and the run goes on.
TEST_F(Channels, TryingAnOutputChangesNothing) {
  writeFile(dir_ / "earlier.csv", "earlier results\r\n");
  const RunEnd end = capture([&] {
    // Channel 30 serves only as the unit to name in a report. It is used for three tries and is
    // still unconnected after them.
    zqx2csv::tryOutputOpening(30, path("earlier.csv"));
    zqx2csv::tryOutputOpening(30, path("missing.csv"));
    zqx2csv::openChannel(20, path("own.csv"), OpenStatus::Unknown);
    zqx2csv::tryOutputOpening(30, path("own.csv"));  // the run's own file: not tried
    EXPECT_FALSE(zqx2csv::isChannelConnected(30));
    zqx2csv::stopRun();
  });
  EXPECT_EQ(end.exitStatus, 0);
  EXPECT_EQ(end.standardError, "");
  EXPECT_EQ(content("earlier.csv"), "earlier results\r\n");
  EXPECT_FALSE(exists("missing.csv"));
}

TEST_F(Channels, AFullDeviceEndsTheRunWithTheNoSpaceReport) {
  const RunEnd end = capture([&] {
    // On Linux /dev/full exists and answers each write with ENOSPC, which gives the real system
    // error without any injection. The report names the WRITE of unit 20 even when the bytes go
    // out only as the run stops.
    zqx2csv::openChannel(20, "/dev/full", OpenStatus::Old);
    zqx2csv::writeRecord(20, "record");
    zqx2csv::stopRun();
  });
  EXPECT_EQ(end.exitStatus, 255);
  EXPECT_EQ(end.standardError, systemErrorReport("There is not enough space on the disk.", "WRITE(UNIT=20,..."));
}

TEST_F(Channels, RecordsWrittenBeforeADiskFillsAreKeptWhereThereWasRoom) {
  injected.fullPathSuffix = "full.csv";
  // A multiple of the 100-byte record, so the room ends exactly behind the hundredth record and
  // nothing has to be cut back.
  injected.roomInFullFile = 10000;
  const std::string record(98, 'v');
  std::string sent;
  const RunEnd end = capture([&] {
    zqx2csv::openChannel(20, path("full.csv"), OpenStatus::Unknown);
    zqx2csv::openChannel(21, path("other.csv"), OpenStatus::Unknown);
    zqx2csv::writeRecord(21, "other record");
    for (std::size_t i = 0; i < 3 * zqx2csv::FileBlockBytes / 100; ++i) {
      zqx2csv::writeRecord(20, record);
      // Not reached for the record whose write ends the run, so sent holds the records before it
      // only. Its size therefore shows how far the loop came.
      sent += record + "\r\n";
    }
  });
  EXPECT_EQ(end.exitStatus, 255);
  EXPECT_EQ(end.standardError, systemErrorReport("There is not enough space on the disk.", "WRITE(UNIT=20,..."));
  EXPECT_EQ(content("full.csv"), sent.substr(0, 10000));
  EXPECT_EQ(content("other.csv"), "other record\r\n");  // completed by the report
  EXPECT_LT(sent.size(), 2 * zqx2csv::FileBlockBytes);  // the run stopped at the failing block
}

// A disk that fills part-way through a block: the file is cut back to the end
// of its last whole record, whether that lies in the failing block, in the
// block before it (a record straddling the two), or nowhere; a file that held
// an earlier run's content keeps none of it. Records of 100 bytes, and one of
// 250 bytes across the first blocks' boundary, from `lead` to `lead` + 250.
TEST_F(Channels, AFileThatFillsEndsAtItsLastWholeRecord) {
  constexpr std::size_t Block = zqx2csv::FileBlockBytes;
  // The long record starts after lead / 100 short ones. Were a block 8192 bytes, lead would be
  // 8000 and past 8250. Room for 8195 bytes then ends inside the long record, with the first block
  // already out, and the file has to go back to 8000.
  constexpr std::size_t lead = Block / 100 * 100 - 100;
  constexpr std::size_t past = lead + 250;  // the end of the long record
  const struct {
    std::size_t room;
    std::size_t kept;
  } cases[] = {{past + 1850, past + 1800}, {past + 1800, past + 1800}, {Block + 3, lead},
               {Block - 10, lead}, {past, past}, {30, 0}};
  const std::string record(98, 'v');
  const std::string straddling(248, 's');
  for (const auto& c : cases) {
    SCOPED_TRACE(c.room);
    // The bytes written and the full descriptor must start afresh for each case, as SetUp runs
    // only once per test. Otherwise the room used by one case would be missing from the next.
    injected = Injected{};
    injected.fullPathSuffix = "full.csv";
    injected.roomInFullFile = c.room;
    std::filesystem::remove(dir_ / "full.csv");
    writeFile(dir_ / "full.csv", std::string(3 * Block, 'o'));  // an earlier run's file
    std::string sent;
    const RunEnd end = capture([&] {
      zqx2csv::openChannel(20, path("full.csv"), OpenStatus::Unknown);
      for (std::size_t i = 0; i < 3 * Block / 100; ++i) {
        const std::string& r = i == lead / 100 ? straddling : record;
        zqx2csv::writeRecord(20, r);
        sent += r + "\r\n";
      }
    });
    EXPECT_EQ(end.exitStatus, 255);
    EXPECT_EQ(end.standardError, systemErrorReport("There is not enough space on the disk.", "WRITE(UNIT=20,..."));
    // A room that ends exactly at a record's end keeps that record, as past + 1800 and past show,
    // while 30 bytes hold no whole record and leave the file empty.
    EXPECT_EQ(content("full.csv"), sent.substr(0, c.kept));
  }
}

TEST_F(Channels, ShortAndInterruptedWritesLoseNothing) {
  // The records come to 22890 bytes, so at 7 bytes a time they take at least 3270 writes. Each
  // must go on from the count the last one returned, and the three interrupted ones must be
  // repeated with nothing skipped.
  injected.maxBytesPerWrite = 7;
  injected.interruptNextWrites = 3;
  std::string expected;
  capture([&] {
    zqx2csv::openChannel(20, path("slow.csv"), OpenStatus::Unknown);
    for (int i = 0; i < 2000; ++i) {
      zqx2csv::writeRecord(20, "value " + std::to_string(i));
      expected += "value " + std::to_string(i) + "\r\n";
    }
    zqx2csv::closeAllChannels(false);
  });
  EXPECT_EQ(content("slow.csv"), expected);
}

TEST_F(Channels, AFailingCloseIsReported) {
  for (const auto& [error, text] : std::vector<std::pair<int, std::string>>{
           {ENOSPC, "There is not enough space on the disk."}, {EIO, std::strerror(EIO)}}) {
    injected.fullPathSuffix = "closing.csv";
    // Far more room than the single record needs, so the write succeeds and the close is the only
    // call that fails. Its error is still reported as that of a WRITE, because the data may not
    // have reached the disk.
    injected.roomInFullFile = 1 << 20;
    injected.closeError = error;
    const RunEnd end = capture([&] {
      zqx2csv::openChannel(20, path("closing.csv"), OpenStatus::Unknown);
      zqx2csv::writeRecord(20, "r");
      zqx2csv::stopRun();
    });
    EXPECT_EQ(end.exitStatus, 255);
    EXPECT_EQ(end.standardError, systemErrorReport(text, "WRITE(UNIT=20,..."));
  }
}

// An input file's bytes and the lines takeLine must give for them, without terminators and with
// tabs already expanded.
struct LineCase {
  const char* what;
  std::string input;
  std::vector<std::string> lines;
};

// A CR is dropped wherever it stands and takes no column, so in "a\r\tb" the tab starts at column
// 1 and adds 7 blanks to reach 8. Bytes after the last LF make a line of their own, even a lone
// CR, which gives an empty one; no bytes at all give no line.
TEST_F(Channels, InputIsSplitIntoLines) {
  const std::string huge(200000, 'h');
  const std::vector<LineCase> cases = {
      {"no input", "", {}},
      {"one empty line", "\n", {""}},
      {"LF and CR LF read the same", "a\r\nb\n", {"a", "b"}},
      {"every CR dropped", "\r\ra\rb\r\r\n\r", {"ab", ""}},
      {"last line without LF", "a\nlast", {"a", "last"}},
      {"tabs to multiples of 8", "ab\tc\n\tx\t\n", {"ab      c", "        x       "}},
      {"tab after a dropped CR", "a\r\tb", {"a       b"}},
      {"lines longer than a read chunk", huge + "\n" + huge, {huge, huge}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dir_ / "lines", c.input);
    // The cases share one file name and leave channel 1 open. Reopening a connected file carries
    // on where it stood, so the channels are reset for each case to be read from the start.
    zqx2csv::resetChannelsForTesting();
    std::vector<std::string> lines;
    capture([&] {
      zqx2csv::openChannel(1, path("lines"), OpenStatus::Old);
      while (auto line = zqx2csv::takeLine(1)) lines.push_back(*line);
      // The end of the input has to stay the end: a further call gives no line again.
      EXPECT_FALSE(zqx2csv::takeLine(1).has_value());
    });
    EXPECT_EQ(lines, c.lines);
  }
}

TEST_F(Channels, InputIsReadInLargeChunks) {
  std::string input;
  for (int i = 0; i < 100000; ++i) input += std::to_string(i) + "\r\n";  // about 690 kB
  useConsole(input);
  const int before = injected.readCalls;
  int count = 0;
  while (zqx2csv::takeLine(zqx2csv::ConsoleInputChannel)) ++count;
  EXPECT_EQ(count, 100000);
  // The input is 688890 bytes, so 20 reads allow an average of no less than about 34000 bytes
  // each, with the read that finds the end included in the count.
  EXPECT_LE(injected.readCalls - before, 20);
}

// Reading fetches more than the line handed out, so the system's file position may lie well past
// "kept". The write has to go to byte 5, just after that line's LF, and what followed there is
// cut; the LF already in the file is not turned into CR LF.
TEST_F(Channels, AWriteAfterReadingGoesWhereReadingStopped) {
  writeFile(dir_ / "mixed", "kept\nreplaced\nreplaced too\n");
  capture([&] {
    zqx2csv::openChannel(1, path("mixed"), OpenStatus::Old);
    EXPECT_EQ(zqx2csv::takeLine(1), "kept");
    zqx2csv::writeRecord(1, "new");
    zqx2csv::closeAllChannels(false);
  });
  EXPECT_EQ(content("mixed"), "kept\nnew\r\n");
}

// Unit 44 was never opened. The same failure is reported under the name of the operation tried,
// WRITE or READ.
TEST_F(Channels, UnconnectedChannelsAreReported) {
  EXPECT_EQ(capture([] { zqx2csv::writeRecord(44, "x"); }).standardError,
            runtimeErrorReport("Unit not connected", "WRITE(UNIT=44,..."));
  EXPECT_EQ(capture([] { (void)zqx2csv::takeLine(44); }).standardError,
            runtimeErrorReport("Unit not connected", "READ(UNIT=44,..."));
}

}  // namespace
}  // namespace zqxtest
