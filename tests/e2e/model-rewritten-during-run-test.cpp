// SPDX-License-Identifier: MIT
// The real zqx2csv while a second process writes over its model file: a copy
// of another run of the same model (same header, other values) ends the run
// with the report, however it is written; a writer appending steps does not.
// The run is held part-way by a CSV output that is a FIFO which the test
// reads only after the model was written over.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/control-file.h"
#include "support/error-report.h"
#include "support/process.h"
#include "support/run-program.h"
#include "support/model-fixture.h"
#include "zqxread/model-writer.h"
#include "support/program-under-test.h"

namespace zqxtest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

#ifndef _WIN32
constexpr std::int32_t Segments = 3;
constexpr std::int32_t Variables = 3;
constexpr std::int32_t Steps = 20000;  // a Var1.csv many times larger than a pipe holds

// The standard fixture's header, names and times, every value shifted: what
// another run of the same model writes.
void writeOtherRun(const fs::path& path) {
  zqx::ModelWriter writer(path, Segments, Variables);
  writer.setReferenceDate({2001, 2, 3, 4, 5, 6});
  for (std::int32_t v = 1; v <= Variables; ++v)
    writer.setVariable(v, "VAR" + std::to_string(v), "description " + std::to_string(v));
  std::vector<float> values(writer.valuesPerStep());
  for (std::int32_t t = 1; t <= Steps; ++t) {
    for (std::int32_t v = 1; v <= Variables; ++v)
      for (std::int32_t s = 1; s <= Segments; ++s)
        values[static_cast<std::size_t>((v - 1) * Segments + (s - 1))] = fixtureValue(v, s, t) + 0.5f;
    writer.appendStep(fixtureTime(t), values);
  }
  writer.close();
}

void prepareRun(const fs::path& directory) {
  writeFixture(directory / "model.zqx", Segments, Variables, Steps);
  ControlSpec settings;
  settings.variables = {1, 2};
  settings.volumeVariable = 3;
  settings.segments = {1, 2, 3};
  settings.zones = {{1, 3}};
  writeFile(directory / "ZQX2CSV.CTL", dialogueControlFile(settings));
}

pid_t startProgram(const fs::path& directory) { return startInBackground(ZQX2CSV_EXE, directory); }

// Reads from `fd` until `wanted` bytes came (0: until the end) or the deadline.
std::string readFifo(int fd, std::size_t wanted, Clock::time_point deadline) {
  std::string got;
  char buffer[65536];
  while (Clock::now() < deadline && (wanted == 0 || got.size() < wanted)) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      got.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0 && wanted == 0) {
      break;  // every writer gone
    } else if (n == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  return got;
}

int exitStatusOf(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

TEST(ModelRewrittenDuringRun, ASecondProcessWritingAnotherRunOverTheModelIsReported) {
#ifdef _WIN32
  GTEST_SKIP() << "holds the run part-way on a FIFO output (mkfifo) while another process writes over the model";
#else
  TempDir reference;
  prepareRun(reference.path());
  const ProgramResult whole = runProgram(ZQX2CSV_EXE, {}, reference.path());
  ASSERT_EQ(whole.exitStatus, 0) << whole.err;
  const std::string wholeCsv = readFile(reference / "Var1.csv");
  writeOtherRun(reference / "other.zqx");
  writeFixture(reference / "longer.zqx", Segments, Variables, Steps + 500);

  struct Case {
    const char* what;
    std::vector<std::string> command;  // run in the run's folder while the run is held
    bool reported;
  };
  const std::string other = (reference / "other.zqx").string();
  const std::string longer = (reference / "longer.zqx").string();
  const Case cases[] = {
      {"cp of another run", {"/bin/cp", other, "model.zqx"}, true},
      {"dd conv=notrunc of another run", {"/bin/dd", "if=" + other, "of=model.zqx", "conv=notrunc", "status=none"}, true},
      {"the writer appending steps", {"/bin/dd", "if=" + longer, "of=model.zqx", "conv=notrunc", "status=none"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    prepareRun(dir.path());
    ASSERT_EQ(mkfifo((dir / "Var1.csv").c_str(), 0644), 0);
    const int fifo = open((dir / "Var1.csv").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(fifo, 0);
    const pid_t pid = startProgram(dir.path());
    const auto deadline = Clock::now() + std::chrono::seconds(120);

    // The run has read its first block of steps and waits on the full FIFO.
    std::string csv = readFifo(fifo, 4096, deadline);
    ASSERT_GE(csv.size(), 4096u);
    const ProgramResult writer = runProgram(c.command.front(), {c.command.begin() + 1, c.command.end()}, dir.path());
    ASSERT_EQ(writer.exitStatus, 0) << writer.err;
    csv += readFifo(fifo, 0, deadline);
    close(fifo);

    const int status = exitStatusOf(pid);
    if (c.reported) {
      EXPECT_EQ(status, 255);
      EXPECT_EQ(readFile(dir / "stderr"), systemErrorReport("Input/output error", "READ", 10));
      EXPECT_LT(csv.size(), wholeCsv.size());
      EXPECT_EQ(csv, wholeCsv.substr(0, csv.size())) << "every record written comes from the model that was opened";
    } else {
      EXPECT_EQ(status, 0) << readFile(dir / "stderr");
      EXPECT_EQ(csv, wholeCsv);
    }
  }
#endif
}

}  // namespace
}  // namespace zqxtest
