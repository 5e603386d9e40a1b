// SPDX-License-Identifier: MIT
// Fuzz target: the run configuration. Byte 0 chooses the path:
//  - even: the rest is ZQX2CSV.CTL, read by the found path;
//  - odd: the rest is console input to the set-up dialogue (after the answer
//    "N" to the question about an earlier control file). When the dialogue
//    completes, the control file it wrote is read back by the found path and
//    must give the same configuration.
// Everything happens in a scratch working directory; the configuration is
// never used to open output files.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "config/acquire-run-config.h"
#include "config/run-config.h"
#include "records/channels.h"
#include "records/name-field.h"
#include "target-support.h"

namespace {

using namespace zqx2csv;

void enterScratchDirectory() {
  static const bool entered = [] {
    if (chdir(zqxfuzz::scratchPath("").c_str()) != 0) std::abort();
    return true;
  }();
  (void)entered;
}

// Acquires the configuration; nothing when the run ended instead (the error
// report, or the orderly stop of the named path).
std::optional<RunConfig> acquire(int consoleFd) {
  zqxfuzz::beginInput(consoleFd);
  std::optional<RunConfig> config;
  try {
    config = acquireRunConfig();
    closeAllChannels(false);
  } catch (const zqxfuzz::RunEnded& end) {
    if (end.exitStatus != 255 && end.exitStatus != 0) std::abort();
  }
  zqxfuzz::endInput();
  return config;
}

bool sameNames(const std::vector<NameField>& a, const std::vector<NameField>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (nameFieldFileName(a[i]) != nameFieldFileName(b[i])) return false;
  return true;
}

bool sameConfiguration(const RunConfig& a, const RunConfig& b) {
  return nameFieldFileName(a.modelFileName) == nameFieldFileName(b.modelFileName) &&
         a.variableIndices == b.variableIndices && a.volumeVariableIndex == b.volumeVariableIndex &&
         a.segmentNumbers == b.segmentNumbers && a.zoneSegments == b.zoneSegments &&
         a.csvNamesGiven == b.csvNamesGiven && sameNames(a.csvFileNames, b.csvFileNames) &&
         sameNames(a.zoneCsvFileNames, b.zoneCsvFileNames) &&
         a.percentilesWanted == b.percentilesWanted;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  enterScratchDirectory();
  const bool dialogue = (data[0] & 1u) != 0;
  const std::uint8_t* content = data + 1;
  const std::size_t contentSize = size - 1;

  if (!dialogue) {
    zqxfuzz::writeScratchFile("ZQX2CSV.CTL", content, contentSize);
    acquire(-1);
    return 0;
  }

  unlink("ZQX2CSV.CTL");
  std::vector<std::uint8_t> console = {'N', '\n'};
  console.insert(console.end(), content, content + contentSize);
  const int consoleFd = zqxfuzz::memoryFile(console.data(), console.size());
  const std::optional<RunConfig> entered = acquire(consoleFd);
  close(consoleFd);
  if (!entered) return 0;

  // Every completed dialogue writes a file that reads back into the same
  // configuration, whatever was typed.
  const std::optional<RunConfig> readBack = acquire(-1);
  if (!readBack || !sameConfiguration(*entered, *readBack)) std::abort();
  return 0;
}
