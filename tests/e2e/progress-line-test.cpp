// SPDX-License-Identifier: MIT
// The progress line: drawn on a terminal only, throttled, erased at the end,
// and never a byte of difference in what a redirected run writes.
#include "progress-line.h"

#include <gtest/gtest.h>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>

#include "support/run-program.h"
#include "support/program-under-test.h"

namespace zqxtest {
namespace {

namespace fs = std::filesystem;

// Simulated time in nanoseconds: the tests pass the clock as a plain function, so its state lives
// here, and a test that relies on it sets it back first.
std::int64_t fakeNow = 0;
std::int64_t clockReadings = 0;
std::int64_t readFakeClock() {
  ++clockReadings;
  return fakeNow;
}

#ifdef _WIN32
// Binary mode keeps the bytes as written, since the tests compare carriage returns and escape
// sequences exactly.
int openPipe(int ends[2]) { return _pipe(ends, 1 << 16, _O_BINARY); }
#else
int openPipe(int ends[2]) { return pipe(ends); }
#endif

// Runs `body` with standard error going into a pipe and returns what arrived.
template <typename Body>
std::string captureStandardError(Body body) {
  // The pipe is read only after `body` returns, so everything it writes must fit in the pipe's
  // buffer; a longer text would block the write for ever.
  int ends[2];
  EXPECT_EQ(openPipe(ends), 0);
  const int saved = dup(STDERR_FILENO);
  dup2(ends[1], STDERR_FILENO);
  // From here descriptor 2 is the sole write end. Restoring the saved descriptor after `body`
  // closes it, and that lets the read loop below meet the end of input instead of waiting.
  close(ends[1]);
  body();
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(ends[0]);
  return text;
}

TEST(ProgressLine, ReadsTheClockRarelyAndRedrawsAFewTimesASecond) {
  // One million steps of one microsecond each: one second of work.
  constexpr std::int64_t Steps = 1'000'000;
  clockReadings = 0;
  fakeNow = 0;
  const std::string shown = captureStandardError([] {
    zqx2csv::setProgressForTesting(true, readFakeClock);
    zqx2csv::beginProgressPhase("Reading, step", Steps);
    for (std::int64_t step = 1; step <= Steps; ++step) {
      // 1000 ns a step, so the last of the million steps falls at 1,000,000,000 ns, one second.
      fakeNow = step * 1000;
      zqx2csv::advanceProgress(step);
    }
    zqx2csv::endProgress();
    zqx2csv::setProgressForTesting(false, nullptr);
  });
  // Fewer than 1000 readings for a million calls: the clock must not be read at each step.
  EXPECT_LT(clockReadings, Steps / 1000);
  std::size_t draws = 0;
  // Counts drawn lines by their opening text; the erase sequences lack it and add nothing.
  for (std::size_t at = shown.find("\rReading, step "); at != std::string::npos;
       at = shown.find("\rReading, step ", at + 1))
    ++draws;
  EXPECT_GE(draws, 3u);
  EXPECT_LE(draws, 6u);
  EXPECT_TRUE(shown.starts_with("\rReading, step 1 of 1000000 (0%), about ")) << shown;
  // A redraw must come at a step whose number starts with 5, so the line moves on during the
  // phase.
  EXPECT_NE(shown.find("\rReading, step 5"), std::string::npos) << shown;
  // The first clear ends the last drawn line; the carriage return and second clear are the erasure
  // at the end.
  EXPECT_TRUE(shown.ends_with("\x1b[K\r\x1b[K")) << shown;
}

TEST(ProgressLine, NothingIsWrittenWhenStandardErrorIsNotATerminal) {
  const std::string shown = captureStandardError([] {
    // The clock is still supplied, so the silence is due to the flag alone.
    zqx2csv::setProgressForTesting(false, readFakeClock);
    zqx2csv::beginProgressPhase("Reading, step", 10);
    for (std::int64_t step = 1; step <= 10; ++step) zqx2csv::advanceProgress(step);
    zqx2csv::endProgress();
    zqx2csv::setProgressForTesting(false, nullptr);
  });
  EXPECT_EQ(shown, "");
}

// A run with zones and percentiles on a synthetic model.
void prepareRun(const fs::path& dir) {
  const ProgramResult made = runProgram(ZQX_TOOL_EXE, {"synth", "-o", "model.zqx", "--segments", "10",
                                                       "--variables", "4", "--steps", "2000"},
                                        dir);
  ASSERT_EQ(made.exitStatus, 0) << made.err;
  fs::copy_file(fs::path(ZQX_SOURCE_DIR) / "examples/demo/ZQX2CSV.CTL", dir / "ZQX2CSV.CTL");
}

TEST(ProgressLine, ARunOnATerminalShowsEachPhaseAndARedirectedRunIsUnchanged) {
  ZQX_SKIP_WITHOUT_TERMINAL();
  TempDir onTerminal;
  TempDir redirected;
  prepareRun(onTerminal.path());
  prepareRun(redirected.path());
  const ProgramResult shown = runProgramOnTerminal(ZQX2CSV_EXE, {}, onTerminal.path());
  const ProgramResult plain = runProgram(ZQX2CSV_EXE, {}, redirected.path());
  ASSERT_EQ(shown.exitStatus, 0);
  ASSERT_EQ(plain.exitStatus, 0);

  EXPECT_EQ(plain.err, "");
  EXPECT_EQ(shown.out, plain.out);
  for (const char* name : {"temperature.csv", "Zone-temperature.csv", "ammonium.csv", "SummaryStats.csv"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(readFile(onTerminal / name), readFile(redirected / name));
  }
  for (const char* phase : {"\rReading the model file, step 1 of 2000 (0%)", "\rWriting the zone files, step 1 of 2000"}) {
    EXPECT_NE(shown.err.find(phase), std::string::npos) << phase;
  }
  // The series are sorted on every processor, so the first count shown
  // depends on how many there are.
  EXPECT_TRUE(std::regex_search(shown.err, std::regex("\rSorting, series [0-9]+ of [0-9]+ "))) << shown.err;
  // Every line drawn is erased: the terminal is left clean at the end of each phase.
  const std::regex drawn("\r[A-Z][A-Za-z ,]+ [0-9]+ of [0-9]+ \\([0-9]+%\\)(, about [0-9hms]+ left)?\x1b\\[K");
  EXPECT_EQ(std::regex_replace(std::regex_replace(shown.err, drawn, ""), std::regex("\r\x1b\\[K"), ""), "");
  EXPECT_TRUE(shown.err.ends_with("\r\x1b[K"));
}

}  // namespace
}  // namespace zqxtest
