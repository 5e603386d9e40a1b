// SPDX-License-Identifier: MIT
// zqx ctl: a control file for zqx2csv from options, in the bytes the
// dialogue writes for the same answers.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <string>

#include "command-line.h"
#include "control-file-check.h"
#include "pending-output.h"
#include "commands.h"
#include "platform/utf8-names.h"
#include "config/control-file-format.h"
#include "config/control-file-writer.h"
#include "config/run-config.h"
#include "records/channels.h"
#include "records/csv-file-format.h"
#include "run/run-end.h"
#include "records/run-time-messages.h"
#include "run-selection-options.h"
#include "selection.h"
#include "zqxread/field-text.h"
#include "zqxread/model-file.h"

namespace zqxtool {

namespace {

constexpr const char* CtlHelp =
    "Usage: zqx ctl [-m] MODEL -v VARIABLES -s SEGMENTS [-z ZONES --volume VARIABLE]\n"
    "               [--csv-names NAMES] [--percentiles yes|no] [-o FILE]\n"
    "\n"
    "Writes a control file for zqx2csv (ZQX2CSV.CTL unless -o names another; '-o -'\n"
    "writes to standard output), the same bytes the dialogue writes for the same answers.\n"
    "An existing file is not replaced; a FIFO or a device (/dev/stdout) is written in place.\n"
    "\n"
    "  -m, --model FILE        the model file, as zqx2csv will open it from its working folder\n"
    "                          (or FILE as the one operand)\n"
    "  -v, --variables LIST    variables by number or name: 2,3,NH4 or 2-4 ('=NAME' for\n"
    "                          a name that is all digits: =1 is the variable named 1)\n"
    "  -s, --segments LIST     segments: 1-50,70\n"
    "  -z, --zones LIST        zones separated by '/': 1-20/21-40/7,9 (default: none)\n"
    "      --volume VARIABLE   the volume variable for the zone averages, by number or name\n"
    "                          (needed with --zones, refused without; 0 is written without zones)\n"
    "      --csv-names NAMES   one CSV file name per variable, separated by commas\n"
    "                          (default: each variable's name and .csv)\n"
    "      --percentiles yes|no  percentiles in SummaryStats.csv (default: no)\n"
    "  -o, --output FILE       the control file to write\n"
    "\n"
    "Numbers the model file does not hold are refused.\n";

constexpr KnownOption CtlOptions[] = {{"csv-names", 0}, {"percentiles", 0}, {"output", 'o'}};

// A name that reads back as itself from its control-file line: not empty, no
// control characters, no blank at either end (the open drops those).
bool isUsableName(std::string_view name) {
  if (name.empty() || name.front() == ' ' || name.back() == ' ') return false;
  // Without the cast, bytes from 0x80 up, as in UTF-8 names, would be negative where char is
  // signed and would count as control characters.
  return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The default CSV name: the variable's name without trailing blanks, each
// character that does not belong in a file name replaced by "_", then ".csv".
std::string defaultCsvName(std::string name) {
  for (char& c : name) {
    // NO3/N gives NO3_N.csv, and so does NO3_N; csvNames refuses such a pair as a duplicate. The
    // test works on bytes, so a two-byte UTF-8 character becomes two underscores.
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                       c == '-' || c == '+' || c == '_';
    if (!plain) c = '_';
  }
  return (name.empty() ? std::string("variable") : name) + ".csv";
}

std::vector<std::string> csvNames(const CommandLine& commandLine, const zqx::ModelFile& file,
                                  const std::vector<std::int32_t>& variables, bool withZones) {
  std::vector<std::string> names;
  if (const auto given = commandLine.option("csv-names")) {
    for (const std::string_view name : splitAt(*given, ',')) names.emplace_back(name);
    if (names.size() != variables.size()) {
      throw UsageError("--csv-names gives " + std::to_string(names.size()) + " names for " +
                       std::to_string(variables.size()) + " variables");
    }
  } else {
    for (const std::int32_t variable : variables)
      names.push_back(defaultCsvName(trimmedVariableName(file, variable)));
  }
  std::set<std::string> seen;
  for (const std::string& name : names) {
    if (name.find('/') != std::string::npos && withZones) {
      const std::string prefix(zqx2csv::ZoneFileNamePrefix);
      throw UsageError("CSV name '" + name + "' has a folder part: its zone file would be " + prefix + name +
                       ", in a folder " + prefix + "... that does not exist");
    }
    if (!isUsableName(name)) {
      throw UsageError("CSV name '" + name + "' is empty, starts or ends with a blank, or holds a control character");
    }
    // Its zone file's name, the prefix and the name, must fit the name field.
    constexpr std::size_t LongestName =
        static_cast<std::size_t>(zqx2csv::NameFieldWidth) - zqx2csv::ZoneFileNamePrefix.size();
    if (name.size() > LongestName) {
      throw UsageError("CSV name '" + name + "' is longer than " + std::to_string(LongestName) + " characters");
    }
    if (!seen.insert(name).second) throw UsageError("CSV name '" + name + "' is given twice");
    if (name == zqx2csv::SummaryFileName || name == zqx2csv::ControlFileName) {
      throw UsageError("CSV name '" + name + "' is a file zqx2csv writes or reads itself");
    }
  }
  return names;
}

// The answer is a single letter because writeControlFile takes a char. Without the option it is N;
// other spellings, such as Yes or NO, are refused.
char percentileAnswer(const CommandLine& commandLine) {
  const std::string answer = commandLine.option("percentiles").value_or("no");
  if (answer == "yes" || answer == "y" || answer == "Y") return 'Y';
  if (answer == "no" || answer == "n" || answer == "N") return 'N';
  throw UsageError("--percentiles takes yes or no, not '" + answer + "'");
}

}  // namespace

int runCtl(std::span<const std::string> arguments) {
  const CommandLine commandLine = parseCommandLine(arguments, withSelectionOptions(CtlOptions));
  if (commandLine.helpWanted) {
    std::cout << CtlHelp;
    return 0;
  }
  const std::string modelPath = selectedModelPath(commandLine);
  if (modelPath.size() > static_cast<std::size_t>(zqx2csv::NameFieldWidth) || modelPath.back() == ' ') {
    throw UsageError("--model: a name of at most 180 characters, not ending in a blank");
  }
  const std::string output = commandLine.option("output").value_or(std::string(zqx2csv::ControlFileName));
  const zqx::ModelFile file = openSelectedModel(modelPath);

  zqx2csv::RunConfig config;
  config.modelFileName = zqx2csv::makeNameField(modelPath);
  selectFromOptions(commandLine, file, config);
  for (const std::string& name : csvNames(commandLine, file, config.variableIndices, config.zonesDefined()))
    config.csvFileNames.push_back(zqx2csv::makeNameField(name));
  config.csvNamesGiven = true;
  const char answer = percentileAnswer(commandLine);

  // Built under a temporary name and checked as zqx check checks it: a file
  // that zqx check rejects is not written. The records layer writes the
  // lines, so they are the dialogue's own bytes.
  // Standard output, a FIFO or a device (/dev/stdout) is written in place, as
  // zqx export writes it; a file must not exist yet.
  std::error_code notFound;
  const std::filesystem::file_status status = std::filesystem::status(zqx::platform::pathFromUtf8(output), notFound);
  const bool inPlace =
      output == "-" || std::filesystem::is_fifo(status) || std::filesystem::is_character_file(status);
  if (!inPlace) {
    // A name the records layer would refuse is refused before anything is built.
    if (zqx::nameInField(output).empty()) {
      throw CommandError("cannot create " + output + ": " + std::string(zqx2csv::message::BadFileSpecification));
    }
    std::error_code ignored;
    if (std::filesystem::symlink_status(zqx::platform::pathFromUtf8(output), ignored).type() !=
        std::filesystem::file_type::not_found) {
      throw CommandError(output + " exists; remove it or name another file with -o");
    }
  }
  PendingOutput pending(inPlace ? std::string(zqx2csv::ControlFileName) + ".check" : output);
  const std::string built = zqx::platform::utf8Name(pending.temporaryPath());
  pending.holdTemporary();
  if (const auto opened = zqx2csv::openChannelWithStatus(zqx2csv::ControlFileChannel, built, zqx2csv::OpenStatus::Unknown);
      !opened.opened()) {
    throw CommandError("cannot create " + output + ": " + zqx2csv::channelOpenStatusText(opened, output));
  }
  // A failed write is reported as zqx2csv reports it, and ends the command.
  try {
    const zqx2csv::RunEnd writing(&zqx2csv::channelFiles(), nullptr, &zqx2csv::endByThrowing());
    zqx2csv::writeControlFile(zqx2csv::ControlFileChannel, config, answer);
    zqx2csv::closeAllChannels(false);
  } catch (const zqx2csv::RunEnded&) {
    throw CommandError("the control file could not be written");
  } catch (...) {
    zqx2csv::closeAllChannels(false);
    throw;
  }

  const std::string shownName = output == "-" ? "standard output" : output;
  bool refused = false;
  for (const Problem& problem : checkControlFile(built)) {
    std::cerr << "zqx ctl: " << problemLine(shownName, problem);
    refused = refused || !(problem.warning || problem.note);
  }
  if (refused) throw CommandError("nothing written: zqx2csv would meet the problems above");
  if (inPlace) {
    std::ifstream in(pending.temporaryPath(), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    PendingOutput target(output);
    target.writeWhole(bytes);
    return 0;
  }
  pending.commitWithoutReplacing();
  std::cerr << "zqx ctl: wrote " << output << "\n";
  return 0;
}

}  // namespace zqxtool
