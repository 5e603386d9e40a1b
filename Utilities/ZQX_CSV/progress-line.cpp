// SPDX-License-Identifier: MIT
// The progress line on standard error.
#include "progress-line.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/console.h"

namespace platform = zqx::platform;

namespace zqx2csv {

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;
// Redraws at most four times a second; the clock is read about every 20 ms.
constexpr std::int64_t RedrawInterval = NanosecondsPerSecond / 4;
constexpr std::int64_t ClockInterval = NanosecondsPerSecond / 50;
constexpr std::int64_t LongestStride = std::int64_t{1} << 20;

std::int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct ProgressState {
  bool decided = false;  // whether standard error has been looked at
  bool drawn = false;    // standard error is a terminal
  std::int64_t (*clock)() = steadyNanoseconds;

  bool active = false;   // a phase is running
  bool lineShown = false;
  std::string phase;
  std::int64_t total = 0;
  std::int64_t startedAt = 0;
  std::int64_t lastClockAt = 0;
  std::int64_t lastDrawAt = 0;
  std::int64_t nextCheck = 0;  // the step at which the clock is next read
  std::int64_t stride = 1;     // steps between two readings of the clock
};

ProgressState state;

// Writes the whole text to standard error; a terminal that refuses it simply
// gets no progress line.
void writeToTerminal(const std::string& text) {
  if (!platform::writeToStandardError(text)) state.drawn = false;
}

std::string durationText(std::int64_t seconds) {
  char text[48];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lldh%02lldm", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds % 3600 / 60));
  } else if (seconds >= 60) {
    std::snprintf(text, sizeof text, "%lldm%02llds", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llds", static_cast<long long>(seconds));
  }
  return text;
}

// "\r<phase> 120 of 8760 (1%), about 3m05s left" followed by an erase to the
// end of the line, so a shorter line leaves nothing of a longer one.
void draw(std::int64_t reached, std::int64_t now) {
  const std::int64_t total = state.total;
  const std::int64_t shown = reached < 0 ? 0 : (reached > total ? total : reached);
  const double fraction = total > 0 ? static_cast<double>(shown) / static_cast<double>(total) : 1.0;
  char counts[96];
  std::snprintf(counts, sizeof counts, " %lld of %lld (%d%%)", static_cast<long long>(shown),
                static_cast<long long>(total), static_cast<int>(fraction * 100.0));
  std::string line = "\r" + state.phase + counts;
  const std::int64_t elapsed = now - state.startedAt;
  if (shown > 0 && shown < total && elapsed > 0) {
    const double left = static_cast<double>(elapsed) * (1.0 - fraction) / fraction;
    line += ", about " + durationText(static_cast<std::int64_t>(left / static_cast<double>(NanosecondsPerSecond)) + 1) +
            " left";
  }
  line += "\x1b[K";
  writeToTerminal(line);
  state.lineShown = true;
  state.lastDrawAt = now;
}

}  // namespace

void beginProgressPhase(std::string_view phase, std::int64_t total) {
  if (!state.decided) {
    state.decided = true;
    state.drawn = platform::standardErrorIsTerminal();
  }
  if (state.active) endProgress();
  if (!state.drawn) return;
  state.active = true;
  state.phase.assign(phase);
  state.total = total < 0 ? 0 : total;
  state.startedAt = state.clock();
  state.lastClockAt = state.startedAt;
  state.lastDrawAt = state.startedAt - RedrawInterval;  // the first reading draws
  state.stride = 1;
  state.nextCheck = 0;
}

void advanceProgress(std::int64_t reached) {
  if (!state.active || reached < state.nextCheck) return;
  const std::int64_t now = state.clock();
  // Keep readings of the clock about ClockInterval apart, whatever a step costs.
  const std::int64_t sinceLast = now - state.lastClockAt;
  if (sinceLast < ClockInterval / 2 && state.stride < LongestStride) {
    state.stride *= 2;
  } else if (sinceLast > ClockInterval * 2 && state.stride > 1) {
    state.stride /= 2;
  }
  state.lastClockAt = now;
  state.nextCheck = reached + state.stride;
  if (now - state.lastDrawAt >= RedrawInterval) draw(reached, now);
}

void endProgress() {
  if (state.active && state.lineShown && state.drawn) writeToTerminal("\r\x1b[K");
  state.active = false;
  state.lineShown = false;
}

void setProgressForTesting(bool drawn, std::int64_t (*clock)()) {
  endProgress();
  state.decided = true;
  state.drawn = drawn;
  state.clock = clock != nullptr ? clock : steadyNanoseconds;
}

}  // namespace zqx2csv
