// SPDX-License-Identifier: MIT
// Fuzz target: zqx import's CSV reader and the ZQX writer, through the tool's
// own commands. The input is a CSV table. It is either refused with an error
// (and leaves no output file), or it imports; then its export, imported again
// and exported again, must give the same bytes: the export is a table that
// import reads back exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command-line.h"
#include "commands.h"
#include "target-support.h"

namespace {

std::string contentOf(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs a command; false when it refused its input with an error.
bool run(int (*command)(std::span<const std::string>), const std::vector<std::string>& arguments) {
  try {
    return command(arguments) == 0;
  } catch (const zqxtool::CommandError&) {
    return false;
  } catch (const zqxtool::UsageError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input = zqxfuzz::writeScratchFile("in.csv", data, size);
  const std::string first = zqxfuzz::scratchPath("first.zqx");
  const std::string firstTable = zqxfuzz::scratchPath("first.csv");
  const std::string second = zqxfuzz::scratchPath("second.zqx");
  const std::string secondTable = zqxfuzz::scratchPath("second.csv");
  for (const std::string& path : {first, firstTable, second, secondTable}) std::filesystem::remove(path);

  if (!run(zqxtool::runImport, {input, "-o", first})) {
    if (std::filesystem::exists(first)) std::abort();  // a refused table leaves nothing
    return 0;
  }
  // Whatever imported exports, and what exported imports again.
  if (!run(zqxtool::runExport, {first, "-o", firstTable})) std::abort();
  if (!run(zqxtool::runImport, {firstTable, "-o", second})) std::abort();
  if (!run(zqxtool::runExport, {second, "-o", secondTable})) std::abort();
  if (contentOf(firstTable) != contentOf(secondTable)) std::abort();
  return 0;
}
