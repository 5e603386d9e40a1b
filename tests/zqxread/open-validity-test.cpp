// SPDX-License-Identifier: MIT
// Every validity rule of a ZQX file, each refused with its own status, through
// the C++ reader and the C interface alike.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <climits>
#include <functional>
#include <string>

#include "support/model-fixture.h"
#include "support/run-program.h"
#include "zqxread/model-file.h"
#include "zqxread/zqxread.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

// A fixture of 3 segments, 2 variables, 4 steps: dataOffset 248, recordBytes 32, 376 bytes.
constexpr std::uint64_t FixtureBytes = 128 + 2 * 60 + 4 * (8 + 4 * 2 * 3);

// One damaged file and the answer it must give. damage may edit the fixture in place or name
// another path, and status is 0 for a file that must open, otherwise the number both interfaces
// must report.
struct ValidityCase {
  const char* name;
  std::function<fs::path(const TempDir&, const fs::path& fixture)> damage;  // returns the path to open
  std::int32_t status;
};

// Packs the name into a field as path, NUL and 40 blanks and passes the full length, so the open
// finds the file only if the name ends at the NUL. The status starts at -1, which matches no row,
// so a call that leaves it unset is noticed.
std::int32_t openThroughC(const fs::path& path) {
  const std::string field = path.string() + std::string(1, '\0') + std::string(40, ' ');
  const std::int32_t mode = 1;
  std::int32_t status = -1;
  OpenModelFile(field.data(), &mode, &status, static_cast<std::int32_t>(field.size()));
  return status;
}

// The rows run in order of status: 1 for a path that cannot be opened as a file, 2 for a short
// header or wrong magic, 3 for the version or header size, 4 for counts the file cannot hold.
const ValidityCase validityCases[] = {
    {"intact", [](const TempDir&, const fs::path& f) { return f; }, 0},
    {"missing file", [](const TempDir& d, const fs::path&) { return d / "absent.zqx"; }, 1},
    {"a directory", [](const TempDir& d, const fs::path&) { return d.path(); }, 1},
#ifndef _WIN32  // Windows has no FIFOs in its file system
    {"a FIFO, refused without waiting for a writer",
     [](const TempDir& d, const fs::path&) {
       // Nothing ever opens the other end, so an open that waited for a writer would hang the test
       // here.
       mkfifo((d / "fifo").c_str(), 0600);
       return d / "fifo";
     },
     1},
#endif
    {"empty file",
     [](const TempDir&, const fs::path& f) {
       fs::resize_file(f, 0);
       return f;
     },
     2},
    {"127 bytes",
     [](const TempDir&, const fs::path& f) {
       // One byte less than the 128-byte header.
       fs::resize_file(f, 127);
       return f;
     },
     2},
    {"wrong magic",
     [](const TempDir&, const fs::path& f) {
       patchBytes(f, 1, {'z'});
       return f;
     },
     2},
    {"magic damaged by a text-mode copy (CR LF to LF)",
     [](const TempDir&, const fs::path& f) {
       patchBytes(f, 4, {0x0A, 0x1A, 0x0A, 0x00});
       return f;
     },
     2},
    {"magic with the high bit stripped",
     [](const TempDir&, const fs::path& f) {
       patchBytes(f, 0, {0x09});
       return f;
     },
     2},
    {"version 2",
     [](const TempDir&, const fs::path& f) {
       patchBytes(f, 8, littleEndian32(2));
       return f;
     },
     3},
    {"version 0",
     [](const TempDir&, const fs::path& f) {
       patchBytes(f, 8, littleEndian32(0));
       return f;
     },
     3},
    {"header size 256",
     [](const TempDir&, const fs::path& f) {
       patchBytes(f, 12, littleEndian32(256));
       return f;
     },
     3},
    {"negative segment count",
     [](const TempDir&, const fs::path& f) {
       // Read as a signed 32-bit number this is -1; the next two rows use the smallest such number
       // and -2.
       patchBytes(f, 16, littleEndian32(0xFFFFFFFFu));
       return f;
     },
     4},
    {"negative variable count",
     [](const TempDir&, const fs::path& f) {
       patchBytes(f, 20, littleEndian32(0x80000000u));
       return f;
     },
     4},
    {"negative step count",
     [](const TempDir&, const fs::path& f) {
       patchBytes(f, 24, littleEndian32(0xFFFFFFFEu));
       return f;
     },
     4},
    {"counts whose data size overflows 64 bits",
     [](const TempDir&, const fs::path& f) {
       // One step alone needs about 4 * 2^62 bytes, which just fits in 64 bits; multiplying by the
       // step count wraps, and a wrapped product could look small enough for the file.
       for (std::uint64_t offset : {16u, 20u, 24u}) patchBytes(f, offset, littleEndian32(INT32_MAX));
       return f;
     },
     4},
    {"counts that need terabytes",
     [](const TempDir&, const fs::path& f) {
       // With 2 variables a step takes about 8 MiB, and 2^20 steps about 8 TiB: no overflow, only
       // far more than the file has.
       patchBytes(f, 16, littleEndian32(1u << 20));
       patchBytes(f, 24, littleEndian32(1u << 20));
       return f;
     },
     4},
    {"one more step than the file holds",
     [](const TempDir&, const fs::path& f) {
       // Five steps need 248 + 5 * 32 = 408 bytes, and the file has 376.
       patchBytes(f, 24, littleEndian32(5));
       return f;
     },
     4},
    {"last record one byte short",
     [](const TempDir&, const fs::path& f) {
       fs::resize_file(f, FixtureBytes - 1);
       return f;
     },
     4},
    {"variable table cut",
     [](const TempDir&, const fs::path& f) {
       // With no steps no record is required, so only the variable table can be at fault: the file
       // ends at 247, one byte before the table does.
       patchBytes(f, 24, littleEndian32(0));
       fs::resize_file(f, 128 + 60 + 59);
       return f;
     },
     4},
};

TEST(OpenValidity, EveryRuleIsRefusedWithItsStatus) {
  for (const ValidityCase& c : validityCases) {
    SCOPED_TRACE(c.name);
    // A fresh directory for each row keeps one row's damage out of the next.
    TempDir dir;
    writeFixture(dir / "m.zqx", 3, 2, 4);
    // The offsets and sizes in the table hold only for this layout, so a fixture of another size
    // stops the test.
    ASSERT_EQ(fs::file_size(dir / "m.zqx"), FixtureBytes);
    const fs::path target = c.damage(dir, dir / "m.zqx");
    if (c.status == 0) {
      EXPECT_NO_THROW(zqx::ModelFile file(target));
    } else {
      try {
        zqx::ModelFile file(target);
        // A constructor that returns normally would otherwise skip the catch and pass.
        ADD_FAILURE() << "opened";
      } catch (const zqx::OpenError& error) {
        EXPECT_EQ(static_cast<std::int32_t>(error.status()), c.status) << error.what();
        EXPECT_NE(std::string(error.what()).find(target.string()), std::string::npos) << error.what();
      }
    }
    EXPECT_EQ(openThroughC(target), c.status);
  }
}

TEST(OpenValidity, BytesAfterTheLastCompleteRecordAreIgnored) {
  TempDir dir;
  writeFixture(dir / "m.zqx", 3, 2, 4);
  appendBytes(dir / "m.zqx", std::string(31, '\x7f'));  // one byte short of a record
  zqx::ModelFile file(dir / "m.zqx");
  // The file is now 407 bytes long, and a fifth step would need 408.
  EXPECT_EQ(file.stepCount(), 4);
  EXPECT_EQ(file.value(2, 3, 4), fixtureValue(2, 3, 4));
  EXPECT_EQ(file.stepTime(4), fixtureTime(4));
}

TEST(OpenValidity, TheNameIsTheFieldTextBeforeTheFirstNulWithoutSurroundingBlanks) {
  TempDir dir;
  writeFixture(dir / "m.zqx", 1, 1, 1);
  const std::string path = (dir / "m.zqx").string();
  const std::int32_t mode = 1;
  const std::string fields[] = {
      path,
      "   " + path + "      ",
      path + std::string(180 - path.size(), ' '),
      "  " + path + std::string(1, '\0') + "garbage after the NUL",
  };
  for (const std::string& field : fields) {
    SCOPED_TRACE(field);
    std::int32_t status = -1;
    OpenModelFile(field.data(), &mode, &status, static_cast<std::int32_t>(field.size()));
    EXPECT_EQ(status, 0);
  }
  // In turn: only blanks, an empty text before the NUL, and the path without its last letter,
  // which names no file.
  const std::string refused[] = {std::string(180, ' '), std::string(1, '\0') + path, path.substr(0, path.size() - 1)};
  for (const std::string& field : refused) {
    std::int32_t status = -1;
    OpenModelFile(field.data(), &mode, &status, static_cast<std::int32_t>(field.size()));
    EXPECT_EQ(status, 1);
  }
  // The length counts: a field shorter than the text names a shorter file.
  std::int32_t status = -1;
  OpenModelFile(path.data(), &mode, &status, static_cast<std::int32_t>(path.size() - 1));
  EXPECT_EQ(status, 1);
  // Path and length are both good here, so only the mode can cause the refusal.
  const std::int32_t writeMode = 2;
  OpenModelFile(path.data(), &writeMode, &status, static_cast<std::int32_t>(path.size()));
  EXPECT_EQ(status, 1);
}

}  // namespace
