// zqx info: what a user needs to write a control file for a ZQX file.
#include <cstdio>
#include <iostream>
#include <string>

#include "command-line.h"
#include "commands.h"
#include "number-text.h"
#include "zqxread/model-file.h"

namespace zqxtool {

namespace {

constexpr const char* InfoHelp =
    "Usage: zqx info FILE\n"
    "\n"
    "Shows the counts of segments, variables and steps of a ZQX file, its reference\n"
    "date, start and end time (in days since 00:00 of the reference date), the times\n"
    "of its first and last steps, and the numbered table of its variables with their\n"
    "names and descriptions. The numbers are the variable index numbers of a control file.\n"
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
      return zqx::ModelFile(path);
    } catch (const zqx::OpenError& error) {
      throw CommandError(error.what());
    }
  }();

  const zqx::DateTime& date = file.referenceDate();
  char dateText[96];
  std::snprintf(dateText, sizeof dateText, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day, date.hour,
                date.minute, date.second);
  std::string out;
  out += "File:            " + path + "\n";
  out += "Segments:        " + std::to_string(file.segmentCount()) + "\n";
  out += "Variables:       " + std::to_string(file.variableCount()) + "\n";
  out += "Steps:           " + std::to_string(file.stepCount()) + "\n";
  out += "Reference date:  " + std::string(dateText) + "\n";
  out += "Start time:      " + days(file.startTime()) + "\n";
  out += "End time:        " + days(file.endTime()) + "\n";
  if (file.stepCount() > 0) {
    out += "First step time: " + days(file.stepTime(1)) + "\n";
    out += "Last step time:  " + days(file.stepTime(file.stepCount())) + "\n";
  }
  if (file.variableCount() > 0) {
    out += "\nIndex  Name                            Description\n";
    for (std::int32_t v = 1; v <= file.variableCount(); ++v) {
      char index[16];
      std::snprintf(index, sizeof index, "%5d", v);
      out += std::string(index) + "  " + printable(file.variableName(v).view(), true) + "  " +
             printable(file.variableDescription(v).view(), false) + "\n";
    }
  }
  std::cout << out << std::flush;
  if (!std::cout) throw CommandError("cannot write to standard output");
  return 0;
}

}  // namespace zqxtool
