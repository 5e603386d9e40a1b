// SPDX-License-Identifier: MIT
// The reader and the writer meet a full disk, short writes and reads, refused
// opens and failing syncs through the replaced calls of the platform layer,
// on every system: each case says which call fails, and what the caller must
// then say and leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/model-fixture.h"
#include "platform/errors.h"
#include "platform/system-calls.h"
#include "support/run-program.h"
#include "zqxread/model-file.h"
#include "zqxread/model-writer.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;
namespace platform = zqx::platform;

// What the replaced calls do: the size up to which the disk lets a file grow
// (-1: no limit), the most one write or read moves, and the call that fails
// outright with `error`.
struct Faults {
  long long fileLimit = -1;
  std::size_t largestWrite = 0;  // 0: no limit
  std::size_t largestRead = 0;
  std::function<bool(unsigned flags)> refuseOpen;  // which opens are refused
  bool refuseSync = false;
  bool refuseReads = false;
  int error = 0;
};
Faults faults;

int faultyOpen(const char* path, unsigned flags) {
  if (faults.refuseOpen && faults.refuseOpen(flags)) {
    errno = faults.error;
    return -1;
  }
  return platform::defaultSystemCalls().open(path, flags);
}

platform::ByteCount faultyWritePiecesAt(int fd, const platform::Piece* pieces, int count, platform::FileOffset offset) {
  std::size_t wanted = 0;
  for (int i = 0; i < count; ++i) wanted += pieces[i].size;
  if (faults.largestWrite != 0) wanted = std::min(wanted, faults.largestWrite);
  if (faults.fileLimit >= 0 && wanted > 0) {
    if (offset >= faults.fileLimit) {
      errno = ENOSPC;
      return -1;
    }
    wanted = std::min(wanted, static_cast<std::size_t>(faults.fileLimit - offset));
  }
  // The first bytes of the pieces, as a short write leaves them.
  std::vector<platform::Piece> taken;
  std::size_t left = wanted;
  for (int i = 0; i < count && left > 0; ++i) {
    const std::size_t part = std::min(left, pieces[i].size);
    taken.push_back({pieces[i].data, part});
    left -= part;
  }
  return platform::defaultSystemCalls().writePiecesAt(fd, taken.data(), static_cast<int>(taken.size()), offset);
}

int faultySync(int fd) {
  if (faults.refuseSync) {
    errno = faults.error;
    return -1;
  }
  return platform::defaultSystemCalls().sync(fd);
}

platform::ByteCount faultyReadAt(int fd, void* buffer, std::size_t size, platform::FileOffset offset) {
  if (faults.refuseReads) {
    errno = faults.error;
    return -1;
  }
  if (faults.largestRead != 0) size = std::min(size, faults.largestRead);
  return platform::defaultSystemCalls().readAt(fd, buffer, size, offset);
}

// Replaces the calls for the test, and puts the system's own back after it.
class FileFaults : public ::testing::Test {
 protected:
  void SetUp() override { faults = Faults{}; }
  void TearDown() override { faults = Faults{}; }
  platform::ReplacedSystemCall<&platform::SystemCalls::open> open_{faultyOpen};
  platform::ReplacedSystemCall<&platform::SystemCalls::writePiecesAt> write_{faultyWritePiecesAt};
  platform::ReplacedSystemCall<&platform::SystemCalls::sync> sync_{faultySync};
  platform::ReplacedSystemCall<&platform::SystemCalls::readAt> read_{faultyReadAt};
  TempDir dir_;
};

TEST(ReplacedSystemCall, PutsThePreviousEntryBackWhenItGoes) {
  ASSERT_EQ(platform::systemCalls().open, platform::defaultSystemCalls().open);
  {
    const platform::ReplacedSystemCall<&platform::SystemCalls::open> outer(faultyOpen);
    {
      const auto refuseAll = [](const char*, unsigned) {
        errno = EPERM;
        return -1;
      };
      const platform::ReplacedSystemCall<&platform::SystemCalls::open> inner(+refuseAll);
      EXPECT_EQ(platform::systemCalls().open, +refuseAll);
      EXPECT_EQ(platform::systemCalls().readAt, platform::defaultSystemCalls().readAt);  // the others untouched
    }
    EXPECT_EQ(platform::systemCalls().open, &faultyOpen);
  }
  EXPECT_EQ(platform::systemCalls().open, platform::defaultSystemCalls().open);
}

constexpr std::int32_t Segments = 3;
constexpr std::int32_t Variables = 2;
constexpr long long HeaderAndTable = 128 + 60 * Variables;
constexpr long long RecordBytes = 8 + 4 * Segments * Variables;

struct WriterCase {
  const char* name;
  std::function<void()> arrange;          // sets the faults
  std::size_t bufferBytes;                // the writer's buffer; 0 writes each step at once
  std::string expectedMessage;            // part of the error; empty: no error
  int expectedError;                      // the error whose text ends it
  std::int32_t stepsLeft;                 // what the named file then holds; -1: no file
};

TEST_F(FileFaults, TheWriterReportsEachFailingCallAndLeavesAValidFile) {
  const std::vector<WriterCase> cases = {
      {"a disk that fills in the third step", [] { faults.fileLimit = HeaderAndTable + 2 * RecordBytes + 9; }, 0,
       "cannot write step 3", ENOSPC, 2},
      {"a disk that fills in the variable table", [] { faults.fileLimit = 140; }, 0,
       "cannot write the variable table", ENOSPC, -1},
      {"a disk that fills while buffered steps go out at close",
       [] { faults.fileLimit = HeaderAndTable + RecordBytes + 4; }, 1 << 20, "cannot write steps 1 to 3", ENOSPC, 0},
      {"writes of at most 5 bytes", [] { faults.largestWrite = 5; }, 0, "", 0, 3},
      {"writes of one byte, buffered", [] { faults.largestWrite = 1; }, 1 << 20, "", 0, 3},
      {"a sync refused before the file takes its name",
       [] {
         faults.refuseSync = true;
         faults.error = EIO;
       },
       0, "cannot sync", EIO, -1},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / (std::string("m-") + std::to_string(&c - cases.data()) + ".zqx");
    faults = Faults{};
    c.arrange();
    std::string message;
    try {
      zqx::ModelWriter writer(path, Segments, Variables, zqx::WriterOptions{c.bufferBytes});
      for (std::int32_t t = 1; t <= 3; ++t) writer.appendStep(fixtureTime(t), fixtureStepValues(Segments, Variables, t));
      writer.close();
    } catch (const zqx::WriteError& error) {
      message = error.what();
    }
    faults = Faults{};
    if (c.expectedMessage.empty()) {
      EXPECT_EQ(message, "");
    } else {
      EXPECT_NE(message.find(c.expectedMessage), std::string::npos) << message;
      const std::string ending = ": " + platform::errorText(c.expectedError);
      EXPECT_TRUE(message.size() > ending.size() && message.ends_with(ending)) << message;
    }
    if (c.stepsLeft < 0) {
      EXPECT_FALSE(fs::exists(path));
    } else {
      expectFixtureSteps(path, c.stepsLeft);
    }
  }
}

TEST_F(FileFaults, TheWriterReportsARefusedOpenAndMakesNoFile) {
  struct Case {
    const char* name;
    std::function<bool(unsigned)> refused;
    const char* what;
  };
  const std::vector<Case> cases = {
      {"the look at the target", [](unsigned) { return true; }, "cannot open: "},
      {"the creation of its temporary", [](unsigned flags) { return (flags & platform::OpenCreate) != 0; },
       "cannot create: "},
  };
  for (const Case& c : cases) {
    for (const int error : {EACCES, ENOSPC, EMFILE}) {
      SCOPED_TRACE(std::string(c.name) + ", error " + std::to_string(error));
      faults.refuseOpen = c.refused;
      faults.error = error;
      std::string message;
      try {
        zqx::ModelWriter writer(dir_ / "m.zqx", Segments, Variables);
      } catch (const zqx::WriteError& failure) {
        message = failure.what();
      }
      faults = Faults{};
      EXPECT_EQ(message, (dir_ / "m.zqx").string() + ": " + c.what + platform::errorText(error));
      EXPECT_TRUE(fs::is_empty(dir_.path()));
    }
  }
}

TEST_F(FileFaults, TheReaderReportsARefusedOpenWithTheSystemsText) {
  faults = Faults{};
  writeFixture(dir_ / "m.zqx", Segments, Variables, 2);
  for (const int error : {EACCES, ENOENT, EMFILE}) {
    SCOPED_TRACE(error);
    faults.refuseOpen = [](unsigned) { return true; };
    faults.error = error;
    try {
      zqx::ModelFile file(dir_ / "m.zqx");
      ADD_FAILURE() << "opened";
    } catch (const zqx::OpenError& failure) {
      EXPECT_EQ(failure.status(), zqx::OpenStatus::cannotOpen);
      EXPECT_EQ(std::string(failure.what()), (dir_ / "m.zqx").string() + ": " + platform::errorText(error));
    }
    faults = Faults{};
  }
}

TEST_F(FileFaults, TheReaderGetsEveryValueThroughShortReadsAndReportsAFailingOne) {
  writeFixture(dir_ / "m.zqx", Segments, Variables, 12);
  // Short reads are resumed: single values, blocks and batches read as ever.
  faults.largestRead = 3;
  zqx::ModelFile file(dir_ / "m.zqx");
  expectFixtureSteps(dir_ / "m.zqx", 12);
  std::vector<float> block(static_cast<std::size_t>(Segments) * 12);
  file.readBlock(Variables, 1, Segments, 1, 12, block);
  for (std::int32_t t = 1; t <= 12; ++t) {
    for (std::int32_t s = 1; s <= Segments; ++s) {
      EXPECT_EQ(block[static_cast<std::size_t>((t - 1) * Segments + (s - 1))], fixtureValue(Variables, s, t));
    }
  }
  // A read the system refuses is an error that names the system's text.
  faults.largestRead = 0;
  faults.refuseReads = true;
  faults.error = EIO;
  try {
    file.readBlock(1, 1, Segments, 1, 12, block);
    ADD_FAILURE() << "read";
  } catch (const zqx::ReadError& failure) {
    EXPECT_EQ(std::string(failure.what()), "cannot read the model-output file: " + platform::errorText(EIO));
  }
}

}  // namespace
