// SPDX-License-Identifier: MIT
// Fuzz target: the record-layout parser and the record writer. The input is a
// layout text and a list of items; the layout is parsed, then executed three
// ways: writeFormatted with all items, FormattedWrite with the items one by
// one (whose records must be the same bytes, and which must end the same way),
// and formatToText of the first item into a text of fuzzed length. The text
// and integer items also go through writeFreeForm.
//
// Input: the layout text up to the first NUL byte; then one control byte (the
// formatToText length); then items, each a tag byte (kind = tag % 4) and its
// payload: text (a length byte and that many bytes), a 32-bit integer, a
// 32-bit real or a 64-bit real (little-endian bytes).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "records/channels.h"
#include "records/formatted-output.h"
#include "records/io-error.h"
#include "records/output-item.h"
#include "records/record-layout.h"
#include "target-support.h"

namespace {

using namespace zqx2csv;

constexpr std::size_t MaxItems = 300;
// Layouts whose worst-case output or work exceeds these are skipped: a layout
// such as "(999999999X,'a')" asks for a gigabyte record, which is the layout's
// meaning, not a fault.
constexpr std::uint64_t MaxBytes = 1u << 20;
constexpr std::uint64_t MaxSteps = 1u << 20;

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

std::uint64_t saturatingMultiply(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
    return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

struct Cost {
  std::uint64_t bytes = 0;
  std::uint64_t steps = 0;
};

std::uint64_t nonNegative(int value) { return value < 0 ? 0 : static_cast<std::uint64_t>(value); }

// Worst-case output and element executions of one pass over elements [begin, end).
Cost passCost(const std::vector<LayoutElement>& elements, std::size_t begin, std::size_t end) {
  Cost total;
  for (std::size_t i = begin; i < end && i < elements.size(); ++i) {
    const LayoutElement& element = elements[i];
    const std::uint64_t count = std::max<std::uint64_t>(1, nonNegative(element.count));
    Cost one;
    if (element.kind == LayoutElement::Kind::GroupStart) {
      const auto groupEnd = static_cast<std::size_t>(element.partner < 0 ? 0 : element.partner);
      if (groupEnd <= i) return {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max()};
      const Cost inner = passCost(elements, i + 1, groupEnd);
      one.bytes = inner.bytes;
      one.steps = saturatingAdd(inner.steps, 1);
      i = groupEnd;
    } else {
      one.steps = 1;
      switch (element.kind) {
        case LayoutElement::Kind::Literal: one.bytes = element.text.size(); break;
        case LayoutElement::Kind::RecordEnd: one.bytes = 2; break;
        default: one.bytes = nonNegative(element.width); break;
      }
    }
    total.bytes = saturatingAdd(total.bytes, saturatingMultiply(one.bytes, count));
    total.steps = saturatingAdd(total.steps, saturatingMultiply(one.steps, count));
  }
  return total;
}

struct Items {
  std::vector<std::string> texts;  // storage for the text items
  std::vector<OutputItem> items;
};

template <typename T>
T take(const std::uint8_t*& p) {
  T value;
  std::memcpy(&value, p, sizeof value);
  p += sizeof value;
  return value;
}

Items decodeItems(const std::uint8_t* p, const std::uint8_t* end) {
  Items result;
  result.texts.reserve(MaxItems);
  while (p < end && result.items.size() < MaxItems) {
    const unsigned tag = *p++ % 4u;
    const auto left = static_cast<std::size_t>(end - p);
    if (tag == 0) {
      if (left < 1) break;
      const std::size_t length = std::min<std::size_t>(*p++, left - 1);
      result.texts.emplace_back(reinterpret_cast<const char*>(p), length);
      p += length;
      result.items.emplace_back(std::string_view(result.texts.back()));
    } else if (tag == 1) {
      if (left < 4) break;
      result.items.emplace_back(take<std::int32_t>(p));
    } else if (tag == 2) {
      if (left < 4) break;
      result.items.emplace_back(take<float>(p));
    } else {
      if (left < 8) break;
      result.items.emplace_back(take<double>(p));
    }
  }
  return result;
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The error report of the write under way, kept to tell a failure of the
// system (a full or failing disk: "System Error:") from one of the write.
class KeptReport final : public ReportSink {
 public:
  void write(std::string_view report) override { text.assign(report); }
  std::string text;
};

struct Outcome {
  bool reported = false;
  std::string report;
  bool systemFailure() const { return report.find("System Error:") != std::string::npos; }
};

// Runs `write` on a fresh channel 20 connected to the named scratch file and
// returns how it ended.
template <typename Write>
Outcome runOnFile(const std::string& path, Write write) {
  zqxfuzz::beginInput();
  KeptReport kept;
  Outcome outcome;
  try {
    const RunEnd toKept(&channelFiles(), &kept, &endByThrowing());
    openChannel(20, path, OpenStatus::Unknown);
    write();
    closeAllChannels(false);
  } catch (const zqxfuzz::RunEnded& end) {
    if (end.exitStatus != 255) std::abort();
    outcome.reported = true;
  }
  outcome.report = std::move(kept.text);
  zqxfuzz::endInput();
  return outcome;
}

// Bytes as C-escaped text, so a dump shows every byte.
std::string escaped(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\' || byte == '"') {
      text += '\\';
      text += c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      text += hex;
    }
  }
  return text;
}

// A whole write and an item-by-item write that differ: both byte strings,
// how each ended, and where they part, on standard error and, since a fuzz
// run closes that, in a file of ZQXFUZZ_FINDINGS (fuzz/run sets it to the
// target's findings folder).
void reportMismatch(std::string_view layout, const Outcome& wholeOutcome, const std::string& wholeBytes,
                    const Outcome& piecewiseOutcome, const std::string& piecewiseBytes) {
  const auto ended = [](const Outcome& outcome) {
    return outcome.reported ? "ended with the error report \"" + escaped(outcome.report) + "\"" : std::string("completed");
  };
  std::size_t first = 0;
  while (first < wholeBytes.size() && first < piecewiseBytes.size() && wholeBytes[first] == piecewiseBytes[first]) ++first;
  std::string dump = "fuzz_layout: the whole write and the item-by-item write differ\nlayout: \"" + escaped(layout) +
                     "\"\nwhole (" + std::to_string(wholeBytes.size()) + " bytes, " +
                     ended(wholeOutcome) + "): \"" + escaped(wholeBytes) +
                     "\"\nitem by item (" + std::to_string(piecewiseBytes.size()) + " bytes, " +
                     ended(piecewiseOutcome) + "): \"" +
                     escaped(piecewiseBytes) + "\"\nfirst difference at byte " + std::to_string(first) + "\n";
  zqxfuzz::writeFinding("fuzz_layout-mismatch", dump);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto* end = data + size;
  const auto* nul = std::find(data, end, std::uint8_t{0});
  const std::string_view text(reinterpret_cast<const char*>(data), static_cast<std::size_t>(nul - data));
  const std::uint8_t* p = nul == end ? end : nul + 1;
  const std::size_t textLength = p < end ? *p++ : 0;
  const Items items = decodeItems(p, end);

  const RecordLayout layout = RecordLayout::parse(text);
  const Cost cost = passCost(layout.elements(), 0, layout.elements().size());
  const std::uint64_t passes = items.items.size() + 1;
  if (saturatingMultiply(cost.bytes, passes) > MaxBytes ||
      saturatingMultiply(cost.steps, passes) > MaxSteps)
    return 0;

  const std::string whole = zqxfuzz::scratchPath("whole.out");
  const std::string piecewise = zqxfuzz::scratchPath("piecewise.out");
  const Outcome wholeOutcome = runOnFile(whole, [&] { writeFormatted(20, layout, items.items); });
  const Outcome piecewiseOutcome = runOnFile(piecewise, [&] {
    FormattedWrite write(20, layout);
    for (const OutputItem& item : items.items) write.item(item);
    write.finish();
  });
  const std::string wholeBytes = fileBytes(whole);
  const std::string piecewiseBytes = fileBytes(piecewise);
  // A write that the system failed (the scratch disk full or failing) says
  // nothing of the code under test: the two are compared only when neither was.
  const bool comparable = !wholeOutcome.systemFailure() && !piecewiseOutcome.systemFailure();
  if (comparable && (wholeOutcome.reported != piecewiseOutcome.reported || wholeOutcome.report != piecewiseOutcome.report ||
                     wholeBytes != piecewiseBytes)) {
    reportMismatch(text, wholeOutcome, wholeBytes, piecewiseOutcome, piecewiseBytes);
    std::abort();
  }

  if (!items.items.empty()) {
    zqxfuzz::beginInput();
    std::vector<char> target(textLength, '\0');
    try {
      formatToText(target, layout, items.items.front());
    } catch (const zqxfuzz::RunEnded& end) {
      if (end.exitStatus != 255) std::abort();
    }
    zqxfuzz::endInput();
  }

  std::vector<OutputItem> freeFormItems;
  std::copy_if(items.items.begin(), items.items.end(), std::back_inserter(freeFormItems),
               [](const OutputItem& item) {
                 return item.kind == OutputItem::Kind::Text || item.kind == OutputItem::Kind::Integer;
               });
  runOnFile(zqxfuzz::scratchPath("free-form.out"), [&] { writeFreeForm(20, freeFormItems); });
  return 0;
}
