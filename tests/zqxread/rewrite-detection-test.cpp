// SPDX-License-Identifier: MIT
// The check that the open file is still the one that was opened: a rewrite in
// place with the same header, a copy over it, a rename over its path are
// caught; a writer appending steps and a change of the file's status only are
// not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/model-fixture.h"
#include "support/run-program.h"
#include "zqxread/model-file.h"
#include "zqxread/model-writer.h"
#include "zqxread/zqxreader.h"

namespace {

using namespace zqxtest;
namespace fs = std::filesystem;

constexpr std::int32_t Segments = 50;
constexpr std::int32_t Variables = 2;
constexpr std::int32_t Steps = 30;

// The standard fixture's header, names and times with other values: what
// another run of the same model writes.
void writeOtherRun(const fs::path& path, std::int32_t steps, float shift) {
  zqx::ModelWriter writer(path, Segments, Variables);
  writer.setReferenceDate({2001, 2, 3, 4, 5, 6});
  for (std::int32_t v = 1; v <= Variables; ++v) {
    writer.setVariable(v, "VAR" + std::to_string(v), "description " + std::to_string(v));
  }
  std::vector<float> values(writer.valuesPerStep());
  for (std::int32_t t = 1; t <= steps; ++t) {
    for (std::int32_t v = 1; v <= Variables; ++v)
      for (std::int32_t s = 1; s <= Segments; ++s)
        values[static_cast<std::size_t>((v - 1) * Segments + (s - 1))] = fixtureValue(v, s, t) + shift;
    writer.appendStep(fixtureTime(t), values);
  }
  writer.close();
}

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes `bytes` at `offset` of `path`, truncating first or not.
void writeOver(const fs::path& path, const std::string& bytes, std::uint64_t offset, bool truncate) {
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out | (truncate ? std::ios::trunc : std::ios::openmode{}));
  ASSERT_TRUE(out.is_open());
  out.seekp(static_cast<std::streamoff>(offset));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  ASSERT_FALSE(out.fail());
}

TEST(RewriteDetection, ChangesOfTheOpenFileAreToldApart) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& model, const fs::path& dir)> change;
    bool caught;
  };
  const std::uint64_t recordBytes = 8 + 4 * Segments * Variables;
  const std::uint64_t dataOffset = 128 + 60 * Variables;
  const Case cases[] = {
      {"copied over (cut, then the other run written)",
       [](const fs::path& model, const fs::path& dir) {
         writeOtherRun(dir / "other.zqx", Steps, 0.5f);
         writeOver(model, bytesOf(dir / "other.zqx"), 0, true);
       },
       true},
      {"written over without a cut (dd conv=notrunc)",
       [](const fs::path& model, const fs::path& dir) {
         writeOtherRun(dir / "other.zqx", Steps, 0.5f);
         writeOver(model, bytesOf(dir / "other.zqx"), 0, false);
       },
       true},
      {"only the records written over",
       [=](const fs::path& model, const fs::path& dir) {
         writeOtherRun(dir / "other.zqx", Steps, 0.5f);
         writeOver(model, bytesOf(dir / "other.zqx").substr(dataOffset), dataOffset, false);
       },
       true},
      {"the last record the open found written over",
       [=](const fs::path& model, const fs::path&) {
         writeOver(model, std::string(4, '\x7f'), dataOffset + (Steps - 1) * recordBytes + 40, false);
       },
       true},
#ifndef _WIN32  // Windows refuses to rename over a file that is open
      {"another file renamed over its path",
       [](const fs::path& model, const fs::path& dir) {
         writeFixture(dir / "same.zqx", Segments, Variables, Steps);
         fs::rename(dir / "same.zqx", model);
       },
       true},
#endif
      {"the same run copied over it again",
       [](const fs::path& model, const fs::path& dir) {
         writeFixture(dir / "same.zqx", Segments, Variables, Steps);
         writeOver(model, bytesOf(dir / "same.zqx"), 0, true);
       },
       false},
      {"steps appended by the writer, the header rewritten",
       [](const fs::path& model, const fs::path& dir) {
         writeFixture(dir / "longer.zqx", Segments, Variables, Steps + 5);
         writeOver(model, bytesOf(dir / "longer.zqx"), 0, false);
       },
       false},
      {"its mode changed", [](const fs::path& model, const fs::path&) {
         fs::permissions(model, fs::perms::owner_read | fs::perms::owner_write);
       },
       false},
      {"its name removed", [](const fs::path& model, const fs::path&) { fs::remove(model); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path model = dir / "model.zqx";
    writeFixture(model, Segments, Variables, Steps);
    const zqx::ModelFile file(model);
    zqx_reader* reader = zqx_reader_open(model.string().c_str(), nullptr);
    ASSERT_NE(reader, nullptr);
    EXPECT_NO_THROW(file.verifyUnchanged());
    c.change(model, dir.path());
    if (c.caught) {
      EXPECT_THROW(file.verifyUnchanged(), zqx::ReadError);
      EXPECT_EQ(zqx_reader_verify_unchanged(reader), ZQX_READ_FAILED);
    } else {
      EXPECT_NO_THROW(file.verifyUnchanged());
      EXPECT_EQ(zqx_reader_verify_unchanged(reader), ZQX_OK) << zqx_last_error();
    }
    zqx_reader_close(reader);
  }
}

// A rewrite of steps the samples do not cover is caught by the caller's own
// comparison, which the check runs once the file was written to.
TEST(RewriteDetection, TheCallersComparisonRunsAfterAWrite) {
  TempDir dir;
  const fs::path model = dir / "model.zqx";
  writeFixture(model, Segments, Variables, Steps);
  const zqx::ModelFile file(model);
  int asked = 0;
  bool same = true;
  const std::function<bool()> compare = [&] {
    ++asked;
    return same;
  };
  file.verifyUnchanged(compare);
  writeOver(model, std::string(4, '\x7f'), 128 + 60 * Variables + 10 * (8 + 4 * Segments * Variables) + 12, false);
  same = false;
  asked = 0;
  EXPECT_THROW(file.verifyUnchanged(compare), zqx::ReadError);
  EXPECT_EQ(asked, 1);
  same = true;
  EXPECT_NO_THROW(file.verifyUnchanged(compare));  // the caller vouches for what it read
}

}  // namespace
