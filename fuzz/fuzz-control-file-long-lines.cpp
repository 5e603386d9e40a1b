// SPDX-License-Identifier: MIT
// Fuzz target: the control-file reader of the found path on long lines. The
// input is a control file in which a byte 0x01 followed by a count byte K and
// a fill byte stands for K x 16 KiB of the fill byte, so short inputs make
// lines of up to 4 MiB: comment lines, names and numbers far longer than any
// field. The read must end in a configuration or the error report, in
// bounded memory and time.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/acquire-run-config.h"
#include "records/channels.h"
#include "target-support.h"

namespace {

constexpr std::size_t PieceBytes = 16 * 1024;
// The whole file stays under this, whatever the input asks for.
constexpr std::size_t MostBytes = std::size_t{48} << 20;

std::string expanded(const std::uint8_t* data, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0x01 && i + 2 < size && text.size() < MostBytes) {
      text.append(static_cast<std::size_t>(data[i + 1]) * PieceBytes, static_cast<char>(data[i + 2]));
      i += 2;
    } else {
      text.push_back(static_cast<char>(data[i]));
    }
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string folder = zqxfuzz::scratchPath("");
  const std::string text = expanded(data, size);
  (void)zqxfuzz::writeScratchFile("ZQX2CSV.CTL", reinterpret_cast<const std::uint8_t*>(text.data()),
                                                     text.size());
  if (chdir(folder.c_str()) != 0) std::abort();
  zqxfuzz::beginInput(-1);
  try {
    (void)zqx2csv::acquireRunConfig();
    zqx2csv::closeAllChannels(false);
  } catch (const zqxfuzz::RunEnded& end) {
    if (end.exitStatus != 255 && end.exitStatus != 0) std::abort();
  }
  zqxfuzz::endInput();
  return 0;
}
