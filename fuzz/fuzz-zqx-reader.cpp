// SPDX-License-Identifier: MIT
// Fuzz target: the ZQX reader through its C interface. The input is a whole
// model-output file. When it opens, every value it claims to hold is read
// (bounded), and so are the numbers just outside its counts, which must give
// the quiet NaN with the sign bit clear and status 1.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "target-support.h"
#include "zqxread/zqxread.h"

namespace {

// Feeds one fuzz input to the reader as a model file and aborts as soon as an answer breaks the
// interface's rules. The bytes go to a scratch file, which OpenModelFile opens by name. The later
// calls take no handle, so they depend on that open having succeeded, and a refused file ends the
// input early. Names, step times and values are then read within the counts, followed by numbers
// outside them. One read budget is shared by the name and value loops.
constexpr std::int32_t NameLength = 30;
// 65536 reads, a bound that keeps a file claiming huge counts from stalling the fuzzer.
constexpr std::int64_t MaxReads = 1 << 16;

bool isQuietNanWithClearSign(float value) {
  // Compares the bits because a NaN is unequal even to itself, and a float comparison could not
  // tell the sign.
  return std::bit_cast<std::uint32_t>(value) == 0x7fc00000u;
}

void readOutsideValue(std::int32_t variable, std::int32_t segment, std::int32_t step) {
  float value = 0.0f;
  std::int32_t status = 0;
  // Both outputs start at values that fail the check, so a call that leaves either one unset
  // aborts.
  ReadValue(&variable, &segment, &step, &value, &status);
  if (status != 1 || !isQuietNanWithClearSign(value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = zqxfuzz::writeScratchFile("model.zqx", data, size);
  std::array<char, 180> name;
  name.fill(' ');
  // The name is blank-padded to 180 characters without a NUL; its length travels as the last
  // argument.
  std::memcpy(name.data(), path.data(), std::min(path.size(), name.size()));
  const std::int32_t mode = 1;
  std::int32_t status = -1;
  OpenModelFile(name.data(), &mode, &status, static_cast<std::int32_t>(name.size()));
  if (status != 0) {
    // A refusal has to carry a status from 1 to 4; the initial -1 would abort here too.
    if (status < 1 || status > 4) std::abort();
    return 0;
  }

  std::int32_t year, month, day, hour, minute, second;
  GetReferenceDate(&year, &month, &day, &hour, &minute, &second);
  std::int32_t segments = -1, steps = -1, variables = -1;
  GetSegmentCount(&segments);
  GetStepCount(&steps);
  GetVariableCount(&variables);
  if (segments < 0 || steps < 0 || variables < 0) std::abort();
  double start = 0.0, end = 0.0;
  GetStartTime(&start);
  GetEndTime(&end);

  std::int64_t reads = 0;
  // Goes one past the count without overflowing. At the largest count the read budget ends the
  // loop long before v could wrap.
  const std::int32_t lastVariable = variables == std::numeric_limits<std::int32_t>::max() ? variables : variables + 1;
  for (std::int32_t v = 0; v <= lastVariable && reads < MaxReads; ++v, ++reads) {
    std::array<char, NameLength> field;
    field.fill('#');
    GetVariableName(&v, field.data(), NameLength);
    GetVariableText2(&v, field.data(), NameLength);
    if (v == 0 || v > variables) {
      for (char c : field)
        if (c != '#') std::abort();  // a number the file does not hold leaves the field as it was
    }
  }

  for (std::int32_t t = 1; t <= steps && reads < MaxReads; ++t) {
    double time = 0.0;
    ReadStepTime(&t, &time);
    ++reads;
    for (std::int32_t v = 1; v <= variables && reads < MaxReads; ++v) {
      for (std::int32_t s = 1; s <= segments && reads < MaxReads; ++s, ++reads) {
        float value = 0.0f;
        std::int32_t valueStatus = 0;
        ReadValue(&v, &s, &t, &value, &valueStatus);
        if (valueStatus != 0) std::abort();
      }
    }
  }

  // With the largest step count, 0 stands in for steps + 1, which would overflow.
  for (std::int32_t t : {std::int32_t{0}, steps == std::numeric_limits<std::int32_t>::max() ? 0 : steps + 1,
                         std::numeric_limits<std::int32_t>::min()}) {
    double time = 0.0;
    ReadStepTime(&t, &time);
    // time == time holds for everything but a NaN; bit 63 is the sign.
    if (std::bit_cast<std::uint64_t>(time) >> 63 != 0 || time == time) std::abort();
  }
  const std::int32_t outside[] = {0, -1, std::numeric_limits<std::int32_t>::min(),
                                  std::numeric_limits<std::int32_t>::max()};
  for (std::int32_t bad : outside) {
    readOutsideValue(bad, 1, 1);
    readOutsideValue(1, bad, 1);
    readOutsideValue(1, 1, bad);
  }
  if (variables < std::numeric_limits<std::int32_t>::max()) readOutsideValue(variables + 1, 1, 1);
  if (segments < std::numeric_limits<std::int32_t>::max()) readOutsideValue(1, segments + 1, 1);
  if (steps < std::numeric_limits<std::int32_t>::max()) readOutsideValue(1, 1, steps + 1);
  return 0;
}
