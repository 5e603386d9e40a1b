// SPDX-License-Identifier: MIT
// Fuzz target: the whole-line and free-form readers. The input is a plan of
// reads followed by the bytes of the channel they read, from the console or
// from a file. Every read either yields its values or ends the run through the
// error report ("Attempt to read past end of file", "Illegal character in
// numeric input", ...); nothing else may happen.
//
// Input: byte 0 = number of plan steps (low 3 bits, plus 1) and the channel
// (bit 7: a file on channel 1, else console input); then one byte per plan
// step; the rest is the channel's content. The plan repeats until the input
// is used up or 4096 reads were made.
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "records/channels.h"
#include "records/name-field.h"
#include "records/record-input.h"
#include "target-support.h"

namespace {

using namespace zqx2csv;

void checkNameField(const NameField& field) {
  (void)nameFieldFileName(field);
}

// One read of the kind that the plan byte selects.
bool readOnce(int channel, std::uint8_t step) {
  std::int32_t a = 0, b = 0, c = 0;
  std::array<char, 1> answer{};
  std::array<char, NameFieldWidth> name{};
  switch (step % 8) {
    case 0:
      checkNameField(readLine(channel));
      return true;
    case 1: {
      const InputItem items[] = {a};
      readFreeForm(channel, items);
      return true;
    }
    case 2: {
      const InputItem items[] = {std::span<char>(answer)};
      readFreeForm(channel, items);
      return true;
    }
    case 3: {
      const InputItem items[] = {std::span<char>(name)};
      readFreeForm(channel, items);
      checkNameField(makeNameField(std::string_view(name.data(), name.size())));
      return true;
    }
    case 4: {
      const InputItem items[] = {a, b, c};
      readFreeForm(channel, items);
      return true;
    }
    case 5: {
      const InputItem items[] = {a, std::span<char>(name), b, std::span<char>(answer)};
      readFreeForm(channel, items);
      return true;
    }
    case 6: {
      std::array<char, 7> shortText{};
      const InputItem items[] = {std::span<char>(shortText), std::span<char>(shortText), a};
      readFreeForm(channel, items);
      return true;
    }
    default:
      return takeLine(channel).has_value();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t planSize = (data[0] & 7u) + 1u;
  if (size < 1 + planSize) return 0;
  const bool fromFile = (data[0] & 0x80u) != 0;
  const std::uint8_t* plan = data + 1;
  const std::uint8_t* content = data + 1 + planSize;
  const std::size_t contentSize = size - 1 - planSize;

  int consoleFd = -1;
  int channel = ConsoleInputChannel;
  if (fromFile) {
    zqxfuzz::beginInput();
    channel = 1;
  } else {
    consoleFd = zqxfuzz::memoryFile(content, contentSize);
    zqxfuzz::beginInput(consoleFd);
  }

  try {
    if (fromFile) {
      const std::string path = zqxfuzz::writeScratchFile("input.txt", content, contentSize);
      openChannel(channel, path, OpenStatus::Old);
    }
    for (int reads = 0; reads < 4096; ++reads) {
      if (!readOnce(channel, plan[static_cast<std::size_t>(reads) % planSize])) break;
    }
  } catch (const zqxfuzz::RunEnded& end) {
    // Only the error report (255) ends a read; an orderly stop would be a fault.
    if (end.exitStatus != 255) std::abort();
  }
  zqxfuzz::endInput();
  if (consoleFd >= 0) close(consoleFd);
  return 0;
}
