// zqx export: a ZQX file as the CSV table that zqx import reads.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "command-line.h"
#include "commands.h"
#include "csv-reader.h"
#include "number-text.h"
#include "pending-output.h"
#include "zqxread/model-file.h"

namespace zqxtool {

namespace {

constexpr const char* ExportHelp =
    "Usage: zqx export FILE [-o CSV]\n"
    "\n"
    "Writes the values of a ZQX file as a CSV table, to CSV or to standard output:\n"
    "a header 'time,segment,NAME1,NAME2,...' (names without their trailing blanks)\n"
    "and one row per step and segment, steps in file order, segments 1 to S.\n"
    "Times (days since the reference date) and values are written in the shortest\n"
    "form that reads back to the same number, so 'zqx import' rebuilds the same\n"
    "values; NaN values are written 'nan' or '-nan', infinities 'inf' or '-inf'.\n"
    "The reference date is not part of the table: see 'zqx info'.\n"
    "\n"
    "Options:\n"
    "  -o, --output CSV   the CSV file to write (written whole, or not at all)\n";

constexpr KnownOption ExportOptions[] = {{"output", 'o'}};
constexpr std::size_t FlushBytes = 1 << 20;

void writeOut(std::FILE* out, const std::string& text, const std::string& outputName) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
    throw CommandError("cannot write " + outputName + ": " + std::strerror(errno));
  }
}

void writeTable(const zqx::ModelFile& file, std::FILE* out, const std::string& outputName) {
  std::string text = "time,segment";
  for (std::int32_t v = 1; v <= file.variableCount(); ++v) {
    const zqx::TextField field = file.variableName(v);
    const std::string_view name = field.view();
    const std::size_t last = name.find_last_not_of(' ');
    text.push_back(',');
    appendCsvField(text, name.substr(0, last == std::string_view::npos ? 0 : last + 1));
  }
  text.push_back('\n');

  file.adviseSequentialReading();
  const auto segments = static_cast<std::size_t>(file.segmentCount());
  std::vector<float> values(static_cast<std::size_t>(file.layout().valuesPerRecord));
  std::string timeText;
  for (std::int32_t t = 1; t <= file.stepCount(); ++t) {
    file.readStepValues(t, values);
    timeText.clear();
    appendNumber(timeText, file.stepTime(t));
    for (std::size_t s = 0; s < segments; ++s) {
      text += timeText;
      text.push_back(',');
      text += std::to_string(s + 1);
      for (std::size_t index = s; index < values.size(); index += segments) {
        text.push_back(',');
        appendNumber(text, values[index]);
      }
      text.push_back('\n');
      if (text.size() >= FlushBytes) {
        writeOut(out, text, outputName);
        text.clear();
      }
    }
  }
  writeOut(out, text, outputName);
}

}  // namespace

int runExport(std::span<const std::string> arguments) {
  const CommandLine commandLine = parseCommandLine(arguments, ExportOptions);
  if (commandLine.helpWanted) {
    std::cout << ExportHelp;
    return 0;
  }
  if (commandLine.operands.size() != 1) throw UsageError("needs exactly one FILE");
  const std::optional<std::string> output = commandLine.option("output");
  std::optional<PendingOutput> pending;
  if (output) pending.emplace(*output);

  const zqx::ModelFile file = [&] {
    try {
      return zqx::ModelFile(commandLine.operands[0]);
    } catch (const zqx::OpenError& error) {
      throw CommandError(error.what());
    }
  }();

  if (!pending) {
    writeTable(file, stdout, "standard output");
    if (std::fflush(stdout) != 0) throw CommandError(std::string("cannot write standard output: ") + std::strerror(errno));
    return 0;
  }
  std::FILE* out = std::fopen(pending->temporaryPath().c_str(), "wb");
  if (out == nullptr) throw CommandError("cannot create " + *output + ": " + std::strerror(errno));
  try {
    writeTable(file, out, *output);
  } catch (...) {
    std::fclose(out);
    throw;
  }
  if (std::fclose(out) != 0) throw CommandError("cannot write " + *output + ": " + std::strerror(errno));
  pending->commit();
  return 0;
}

}  // namespace zqxtool
