// SPDX-License-Identifier: MIT
// zqx info: what a user needs to write a control file for a ZQX file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "command-line.h"
#include "commands.h"
#include "common/number-text.h"
#include "model/step-calendar.h"
#include "model/step-texts.h"
#include "platform/utf8-names.h"
#include "zqxread/model-file.h"

namespace zqxtool {

namespace {

constexpr const char* InfoHelp =
    "Usage: zqx info FILE\n"
    "\n"
    "Shows the counts of segments, variables and steps of a ZQX file, its reference\n"
    "date, start and end time (in days since 00:00 of the reference date), the times\n"
    "of its first and last steps with the date and clock time zqx2csv writes for them\n"
    "(days counted from 00:00 of the reference date: its time of day is not added),\n"
    "the step interval, and the numbered table of its variables with their names and\n"
    "descriptions. The numbers are the variable index numbers of a control file.\n"
    "Bytes of a name that are control characters are shown as \\xNN.\n";

// The stored field for a terminal: control bytes escaped, trailing blanks kept or cut.
std::string printable(std::string_view field, bool keepTrailingBlanks) {
  if (!keepTrailingBlanks) {
    const std::size_t last = field.find_last_not_of(' ');
    field = field.substr(0, last == std::string_view::npos ? 0 : last + 1);
  }
  std::string out;
  for (char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string days(double time) {
  std::string text;
  appendNumber(text, time);
  return text + " days";
}

// The time of a step, then the date and clock time of its CSV records.
std::string stepTimeText(double time, std::int32_t referenceDayNumber) {
  const zqx2csv::StepTexts texts = zqx2csv::makeStepTexts(time, referenceDayNumber);
  return days(time) + " (" + std::string(texts.dateText()) + " " + std::string(texts.clockText()) + ")";
}

// An interval in days, with its length in whole units when it has one.
std::string intervalText(double interval) {
  std::string text = days(interval);
  const double seconds = interval * 86400.0;
  if (!(seconds > 0.0) || seconds > 1e12 || std::fabs(seconds - std::round(seconds)) > 1e-6 * seconds) return text;
  const auto whole = static_cast<long long>(std::round(seconds));
  const struct {
    long long seconds;
    const char* unit;
  } units[] = {{86400, "day"}, {3600, "hour"}, {60, "minute"}, {1, "second"}};
  for (const auto& unit : units) {
    if (whole % unit.seconds != 0) continue;
    const long long count = whole / unit.seconds;
    return text + " (" + std::to_string(count) + " " + unit.unit + (count == 1 ? "" : "s") + ")";
  }
  return text;
}

}  // namespace

int runInfo(std::span<const std::string> arguments) {
  const CommandLine commandLine = parseCommandLine(arguments, {});
  if (commandLine.helpWanted) {
    std::cout << InfoHelp;
    return 0;
  }
  if (commandLine.operands.size() != 1) throw UsageError("needs exactly one FILE");
  const std::string& path = commandLine.operands[0];
  const zqx::ModelFile file = [&] {
    try {
      return zqx::ModelFile(zqx::platform::pathFromUtf8(path));
    } catch (const zqx::OpenError& error) {
      throw CommandError(error.what());
    }
  }();

  const zqx::DateTime& date = file.referenceDate();
  char dateText[96];
  std::snprintf(dateText, sizeof dateText, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day, date.hour,
                date.minute, date.second);
  const std::int32_t referenceDayNumber = zqx2csv::dayNumberFromDate(date.year, date.month, date.day);
  const std::int32_t steps = file.stepCount();
  std::string out;
  out += "File:            " + path + "\n";
  out += "Segments:        " + std::to_string(file.segmentCount()) + "\n";
  out += "Variables:       " + std::to_string(file.variableCount()) + "\n";
  out += "Steps:           " + std::to_string(file.stepCount()) + "\n";
  out += "Reference date:  " + std::string(dateText) + "\n";
  out += "Start time:      " + days(file.startTime()) + "\n";
  out += "End time:        " + days(file.endTime()) + "\n";
  if (steps > 0) {
    const double first = file.stepTime(1);
    const double last = file.stepTime(steps);
    out += "First step time: " + stepTimeText(first, referenceDayNumber) + "\n";
    out += "Last step time:  " + stepTimeText(last, referenceDayNumber) + "\n";
    if (steps > 1) {
      const double interval = file.stepTime(2) - first;
      const double mean = (last - first) / static_cast<double>(steps - 1);
      out += "Step interval:   " + intervalText(interval);
      if (std::fabs(mean - interval) > 1e-9 * std::fabs(interval)) out += ", not constant: the mean is " + days(mean);
      out += "\n";
    }
  }
  std::cout << out;
  // The table goes out line by line, so a file of any size is listed in
  // bounded memory; the count is 64-bit, so the loop ends at any count.
  if (file.variableCount() > 0) std::cout << "\nIndex  Name                            Description\n";
  for (std::int64_t v = 1; v <= file.variableCount() && std::cout; ++v) {
    const auto variable = static_cast<std::int32_t>(v);
    char index[16];
    std::snprintf(index, sizeof index, "%5d", variable);
    std::cout << index << "  " << printable(file.variableName(variable).view(), true) << "  "
              << printable(file.variableDescription(variable).view(), false) << "\n";
  }
  return 0;  // main reports a standard output that could not be written
}

}  // namespace zqxtool
