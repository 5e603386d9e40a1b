// SPDX-License-Identifier: MIT
// Test support: a record sink that keeps every record it is given, and turns a
// failure of the write into an exception the test can catch; the items and
// texts the formatted-write tests build their cases of.
#pragma once

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "records/layout-executor.h"

namespace zqxtest {

struct WriteFailure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class CollectingSink final : public zqx2csv::RecordSink {
 public:
  void record(std::string_view characters) override { records.emplace_back(characters); }
  [[noreturn]] void fail(std::string_view message) override { throw WriteFailure(std::string(message)); }

  std::vector<std::string> records;
};

// The records of one formatted write of `items` with the layout `text`.
inline std::vector<std::string> renderRecords(std::string_view text,
                                              const std::vector<zqx2csv::OutputItem>& items) {
  const zqx2csv::RecordLayout layout = zqx2csv::RecordLayout::parse(text);
  CollectingSink sink;
  zqx2csv::renderFormatted(sink, layout, items);
  return sink.records;
}

// The message a write fails with, or "" when it does not fail.
inline std::string renderFailure(std::string_view text, const std::vector<zqx2csv::OutputItem>& items) {
  try {
    renderRecords(text, items);
  } catch (const WriteFailure& failure) {
    return failure.what();
  }
  return "";
}

inline zqx2csv::OutputItem real32Bits(std::uint32_t bits) {
  return zqx2csv::OutputItem(std::bit_cast<float>(bits));
}
inline zqx2csv::OutputItem real64Bits(std::uint64_t bits) {
  return zqx2csv::OutputItem(std::bit_cast<double>(bits));
}

// `count` blanks, the padding of a right-aligned field.
inline std::string blanks(std::size_t count) { return std::string(count, ' '); }

// A layout of one I1 field inside `depth` groups within the outer parentheses.
inline std::string nestedLayout(int depth) {
  return "(" + std::string(static_cast<std::size_t>(depth), '(') + "I1" +
         std::string(static_cast<std::size_t>(depth), ')') + ")";
}

}  // namespace zqxtest
