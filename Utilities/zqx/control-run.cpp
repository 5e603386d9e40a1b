// SPDX-License-Identifier: MIT
// A control file read with the program's own reader, as zqx report reads it.
#include "control-run.h"

#include "command-line.h"
#include "config/control-file-format.h"
#include "control-file-reading.h"
#include "records/channels.h"
#include "records/name-field.h"

namespace zqxtool {

std::string controlFileOperand(const CommandLine& commandLine) {
  return commandLine.operands.empty() ? std::string(zqx2csv::ControlFileName) : commandLine.operands[0];
}

zqxcompare::RunSource runFromControlFile(const std::string& path) {
  zqxcompare::RunSource source;
  source.controlPath = path;
  zqx2csv::ControlFileLines lines;
  std::optional<ControlFileProblem> problem;
  try {
    // The leading bytes, at most 1048576, are fetched before the channel is opened, and serve only
    // to quote a failing line.
    problem = readControlFileAsTheProgramDoes(path, leadingBytes(path, std::size_t{1} << 20), source.config, lines);
  } catch (...) {
    // The reader leaves its channel open, so it is closed on this path too, before the exception
    // goes on.
    zqx2csv::closeAllChannels(true);
    throw;
  }
  zqx2csv::closeAllChannels(true);
  if (problem) {
    throw CommandError(path + ":" + (problem->line > 0 ? std::to_string(problem->line) + ":" : "") + " " +
                       problem->text + " ('zqx check' lists every problem)");
  }
  source.modelPath = std::string(zqx2csv::nameFieldFileName(source.config.modelFileName));
  return source;
}

}  // namespace zqxtool
