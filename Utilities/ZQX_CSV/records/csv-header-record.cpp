// SPDX-License-Identifier: MIT
// The header records, through the general layout executor: written once per
// file, they need no record writer of their own.
#include "records/csv-header-record.h"

#include "records/csv-file-format.h"
#include "records/formatted-output.h"
#include "records/output-item.h"
#include "records/record-layout.h"

namespace zqx2csv {

namespace {

const RecordLayout& headerLayout() {
  static const RecordLayout layout = RecordLayout::parse(CsvHeaderRecord.layout);
  return layout;
}

}  // namespace

void writeCsvHeaderRecord(int channel, std::string_view variableName, std::span<const std::int32_t> numbers) {
  FormattedWrite record(channel, headerLayout());
  record.item(OutputItem(variableName));
  for (const std::int32_t number : numbers) record.item(OutputItem(number));
  record.finish();
}

void writeNumberedCsvHeaderRecord(int channel, std::string_view variableName, std::int32_t count) {
  FormattedWrite record(channel, headerLayout());
  record.item(OutputItem(variableName));
  for (std::int64_t number = 1; number <= count; ++number) record.item(OutputItem(static_cast<std::int32_t>(number)));
  record.finish();
}

}  // namespace zqx2csv
