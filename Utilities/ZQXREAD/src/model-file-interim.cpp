// Interim block reads until the reader's own arrive: positioned reads straight
// into the caller's array.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "byte-order.h"
#include "zqxread/model-file.h"

namespace zqx {

namespace {
// Numbers count from 1. The sum is taken in 64 bits, so a large first and count cannot wrap round
// and pass. With 4 held, first 3 and count 2 end at 4 and pass; count 3 ends at 5 and fails. An
// empty range passes up to first = held + 1.
bool rangeHeld(std::int32_t first, std::int32_t count, std::int32_t held) {
  return first >= 1 && count >= 0 && static_cast<std::int64_t>(first) + count - 1 <= held;
}
}  // namespace

void ModelFile::readBlock(std::int32_t variable, std::int32_t firstSegment, std::int32_t segments,
                          std::int32_t firstStep, std::int32_t steps, std::span<float> out) const {
  if (!holdsVariable(variable) || !rangeHeld(firstSegment, segments, segmentCount()) ||
      !rangeHeld(firstStep, steps, stepCount())) {
    throw std::out_of_range("variable, segment or step range not in the file");
  }
  if (out.size() != static_cast<std::size_t>(segments) * static_cast<std::size_t>(steps)) {
    throw std::invalid_argument("value buffer of the wrong size");
  }
  // Values lie variable by variable within a record: with 10 segments, variable 3 and segment 4
  // give index 2 * 10 + 3 = 23.
  const std::uint64_t index = static_cast<std::uint64_t>(variable - 1) * static_cast<std::uint64_t>(segmentCount()) +
                              static_cast<std::uint64_t>(firstSegment - 1);
  for (std::int32_t i = 0; i < steps; ++i) {
    // One read for each step, as the wanted segments are contiguous only within a record. In `out`
    // all segments of one step come before those of the next.
    const std::size_t at = static_cast<std::size_t>(i) * static_cast<std::size_t>(segments);
    readDirect(layout_.recordOffset(firstStep + i) + StepTimeBytes + ValueBytes * index,
               reinterpret_cast<unsigned char*>(out.data() + at), static_cast<std::size_t>(segments) * ValueBytes);
  }
}

void ModelFile::readSeries(std::int32_t variable, std::int32_t segment, std::int32_t firstStep, std::int32_t steps,
                           std::span<float> out) const {
  // A series is a block one segment wide, so readBlock makes all the checks.
  readBlock(variable, segment, 1, firstStep, steps, out);
}

void ModelFile::readStepTimes(std::int32_t firstStep, std::int32_t steps, std::span<double> out) const {
  if (!rangeHeld(firstStep, steps, stepCount())) throw std::out_of_range("step range not in the file");
  if (out.size() != static_cast<std::size_t>(steps)) throw std::invalid_argument("time buffer of the wrong size");
  for (std::int32_t i = 0; i < steps; ++i) {
    // The time is the first field of each record, hence no offset is added to the record's own.
    unsigned char bytes[StepTimeBytes];
    readDirect(layout_.recordOffset(firstStep + i), bytes, sizeof bytes);
    out[static_cast<std::size_t>(i)] = detail::loadF64(bytes);
  }
}

// Reads the header again from the open file and compares its counts with those found at the open.
// More steps are accepted, since a writer may be appending: a file opened with 5 steps passes with
// 7 and throws with 4.
void ModelFile::verifyUnchanged() const {
  std::array<unsigned char, HeaderBytes> bytes{};
  readDirect(0, bytes.data(), bytes.size());
  const Header now = decodeHeader(bytes);
  if (now.segmentCount != segmentCount() || now.variableCount != variableCount() || now.stepCount < stepCount()) {
    throw ReadError("the model-output file was replaced while it was open");
  }
}

}  // namespace zqx
