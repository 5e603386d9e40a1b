// SPDX-License-Identifier: MIT
// The real zqx2csv on sparse model files of 500 million and 2^31 - 1 segments,
// with the first and the last segment selected: the run takes memory for the
// values it selects, not for the span between them, and ends normally.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "support/control-file.h"
#include "support/process.h"
#include "support/run-program.h"
#include "support/model-fixture.h"
#include "zqxread/model-writer.h"
#include "support/program-under-test.h"

namespace zqxtest {
namespace {

namespace fs = std::filesystem;

#ifndef _WIN32
struct Finished {
  // The program's own exit code, or 128 plus the signal number if a signal ended it, so a SIGKILL
  // (9) shows as 137.
  int exitStatus = -1;
  long maxResidentKiB = 0;
};

Finished runMeasured(const fs::path& directory) {
  const pid_t pid = startInBackground(ZQX2CSV_EXE, directory);
  Finished finished;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return finished;
  finished.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  finished.maxResidentKiB = usage.ru_maxrss;
  return finished;
}
#endif

TEST(SparseSelection, MemoryFollowsTheSelectedValuesNotTheirSpan) {
#ifdef _WIN32
  GTEST_SKIP() << "measures the run's peak memory through fork and wait4's resource usage";
#else
  for (const std::int32_t segments : {500'000'000, std::numeric_limits<std::int32_t>::max()}) {
    SCOPED_TRACE(segments);
    TempDir dir;
    const fs::path model = dir / "model.zqx";
    {
      zqx::ModelWriter writer(model, 1, 1);  // one segment, then given huge counts: a file of holes
      writer.setVariable(1, "BIG", "");
      writer.appendStep(0.25, std::vector<float>{1.5f});
      writer.close();
    }
    const std::uint64_t recordBytes = 8 + 4 * static_cast<std::uint64_t>(segments);
    patchBytes(model, 16, littleEndian32(static_cast<std::uint32_t>(segments)));
    patchBytes(model, 24, littleEndian32(2));
    fs::resize_file(model, 128 + 60 + 2 * recordBytes);
    patchBytes(model, 128 + 60 + recordBytes, std::vector<unsigned char>{0, 0, 0, 0, 0, 0, 0xE0, 0x3F});  // 0.5 days
    patchBytes(model, 128 + 60 + recordBytes + 8 + 4 * (static_cast<std::uint64_t>(segments) - 1),
               littleEndian32(bitsOf(7.25f)));
    ControlSpec settings;
    settings.variables = {1};
    settings.volumeVariable = 1;
    settings.segments = {1, segments};
    writeFile(dir / "ZQX2CSV.CTL", dialogueControlFile(settings));

    const Finished finished = runMeasured(dir.path());
    EXPECT_EQ(finished.exitStatus, 0) << readFile(dir / "stderr");
    EXPECT_LT(finished.maxResidentKiB, 256 * 1024) << "KiB at the peak";
    const std::string csv = readFile(dir / "Var1.csv");
    EXPECT_NE(csv.find("1.50000"), std::string::npos) << csv;
    EXPECT_NE(csv.find("7.25000"), std::string::npos) << csv;
  }
#endif
}

}  // namespace
}  // namespace zqxtest
