// SPDX-License-Identifier: MIT
// The one description of the CSV files (records/csv-file-format.h) against
// the program's layout executor and record writers, and the workbook's
// reading of the same records: a record the program writes is the size the
// description gives and splits where the tool's reader expects its fields.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "records/csv-file-format.h"
#include "records/csv-record-writers.h"
#include "records/layout-executor.h"
#include "records/record-layout.h"
#include "support/collecting-sink.h"
#include "support/run-program.h"
#include "workbook/series-records.h"

namespace zqxworkbook {
namespace {

using zqx2csv::OutputItem;
using zqx2csv::ValuesRecordFormat;

using zqxtest::crlf;

// The records of one write of `format` through the general executor.
std::vector<std::string> render(const ValuesRecordFormat& format, const std::vector<OutputItem>& items) {
  // The items are one flat list, lead first and then the values; the layout decides where a record
  // ends. Line ends are not part of the records returned, so callers that need them apply crlf.
  return zqxtest::renderRecords(format.layout, items);
}

// Nine formats are each rendered with six counts of one repeated value. The number of records, the
// total bytes and the place of each comma must then follow from the description's own arithmetic.
TEST(CsvFileFormat, EveryRecordIsWrittenAsItsDescriptionSays) {
  // The lead is a list of items, not of bytes: the dated format takes two, the date and the clock,
  // before its first value.
  const struct {
    const char* name;
    const ValuesRecordFormat& format;
    std::vector<OutputItem> lead;
    OutputItem value;
  } cases[] = {
      {"header", zqx2csv::CsvHeaderRecord, {OutputItem("TEMPERATURE")}, OutputItem(std::int32_t{123456})},
      {"dated", zqx2csv::DatedValuesRecord, {OutputItem("01/15/2013"), OutputItem("12:30:00")}, OutputItem(-1.5f)},
      {"timed", zqx2csv::TimedValuesRecord, {OutputItem(2.25)}, OutputItem(1.0e12f)},
      {"segment mean header", zqx2csv::SegmentMeanHeaderRecord, {}, OutputItem("DO")},
      {"zone mean header", zqx2csv::ZoneMeanHeaderRecord, {}, OutputItem("DO")},
      {"mean row", zqx2csv::MeanRowRecord, {OutputItem(std::int32_t{7})}, OutputItem(0.5f)},
      {"segment percentile header", zqx2csv::SegmentPercentileHeaderRecord, {}, OutputItem(std::int32_t{95})},
      {"zone percentile header", zqx2csv::ZonePercentileHeaderRecord, {}, OutputItem(std::int32_t{100})},
      {"percentile row", zqx2csv::PercentileRowRecord, {OutputItem(std::int32_t{7}), OutputItem("NH4")},
       OutputItem(-3.0f)},
  };
  for (const auto& c : cases) {
    const std::size_t per = c.format.perRecord;
    // The counts lie around the end of a record. With 100 values to a record they are 0, 1, 99,
    // 100, 101 and 203, the last filling two records and putting three values in a third.
    for (const std::size_t count : {std::size_t{0}, std::size_t{1}, per - 1, per, per + 1, 2 * per + 3}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " values");
      std::vector<OutputItem> items = c.lead;
      items.insert(items.end(), count, c.value);
      const std::vector<std::string> records = render(c.format, items);
      // This has to stop the test on a mismatch, because the loop below takes its bounds from the
      // records.
      ASSERT_EQ(records.size(), c.format.records(count));
      // The description's byte count includes the carriage return and line feed after each record,
      // which crlf adds.
      EXPECT_EQ(crlf(records).size(), c.format.bytes(count));
      // The lead, then value fields of valueWidth characters, each followed by a comma.
      std::size_t left = count;
      for (std::size_t r = 0; r < records.size(); ++r) {
        // Only the first record has a lead; the values of a continuation start at its first
        // character.
        const std::size_t lead = r == 0 ? c.format.leadBytes : 0;
        // The last record may be short: 203 values at 100 to a record give 100, 100 and 3.
        const std::size_t values = std::min(left, per);
        // The exact size is settled before any character is looked at, which keeps the comma
        // checks below within the record.
        ASSERT_EQ(records[r].size(), lead + values * c.format.valueFieldBytes());
        if (lead > 0) {
          // The lead's closing comma counts in leadBytes, so the first value starts directly after
          // it.
          EXPECT_EQ(records[r][lead - 1], ',');
        }
        for (std::size_t i = 0; i < values; ++i)
          EXPECT_EQ(records[r][lead + i * c.format.valueFieldBytes() + c.format.valueWidth], ',') << i;
        left -= values;
      }
    }
  }
}

TEST(CsvFileFormat, TheWorkbookReadsTheRecordsTheProgramWrites) {
  // The counts run from no values, through neighbours such as 100 and 101, to 450, which takes
  // several records.
  for (const std::size_t count : {std::size_t{0}, std::size_t{3}, std::size_t{100}, std::size_t{101},
                                  std::size_t{200}, std::size_t{201}, std::size_t{450}}) {
    SCOPED_TRACE(std::to_string(count) + " values");
    std::vector<float> values(count);
    // Multiples of a quarter this small are exact in a float, so the printed digits involve no
    // rounding. Index 0 gives -0.25 and index 2 gives 1.75.
    for (std::size_t i = 0; i < count; ++i) values[i] = static_cast<float>(i) - 0.25f;
    // The assertions in this lambda leave only the lambda, so the checks of the other record kinds
    // still run after a failure.
    const auto expectRead = [&](const std::string& written, const RecordShape& shape, std::string_view lead) {
      std::string_view readLead;
      std::vector<std::string> fields;
      ASSERT_TRUE(splitRecord(written, shape, readLead,
                              [&](std::int64_t, std::string_view field) { fields.emplace_back(field); }));
      EXPECT_EQ(readLead, lead);
      ASSERT_EQ(fields.size(), count);
      if (count > 2) {
        // Value 2 prints as the seven characters 1.75000, set to the right of its field. In a
        // field of 15 that leaves eight spaces in front.
        EXPECT_EQ(fields[2], std::string(static_cast<std::size_t>(shape.fieldWidth) - 7, ' ') + "1.75000");
      }
    };

    // The formatter gets a bare pointer and cannot see the buffer's length, so the string must
    // have its full size beforehand.
    std::string dated(zqx2csv::datedValuesRecordsBytes(count), '\0');
    zqx2csv::formatDatedValuesRecords(dated.data(), "01/15/2013", "12:30:00", values);
    // Writer and reader work out the size separately; they must agree before the split means
    // anything.
    EXPECT_EQ(static_cast<std::int64_t>(dated.size()), variableRecordShape(static_cast<std::int64_t>(count)).bytes());
    expectRead(dated, variableRecordShape(static_cast<std::int64_t>(count)), "01/15/2013 12:30:00");

    std::string timed(zqx2csv::timedValuesRecordsBytes(count), '\0');
    zqx2csv::formatTimedValuesRecords(timed.data(), 2.5, values);
    EXPECT_EQ(static_cast<std::int64_t>(timed.size()), zoneRecordShape(static_cast<std::int64_t>(count)).bytes());
    expectRead(timed, zoneRecordShape(static_cast<std::int64_t>(count)), "        2.50000");

    // The variable's name as the model file stores it: 30 characters.
    const std::string stored = "VOLUME" + std::string(24, ' ');
    // The header is the one record here made by the general executor, with the padded name as its
    // lead and the numbers from 1 up as its values.
    std::vector<OutputItem> headerItems = {OutputItem(stored)};
    for (std::size_t i = 0; i < count; ++i) headerItems.emplace_back(static_cast<std::int32_t>(i + 1));
    const std::string header = crlf(render(zqx2csv::CsvHeaderRecord, headerItems));
    std::string_view name;
    std::vector<std::string> numbers;
    ASSERT_TRUE(splitRecord(header, headerShape(static_cast<std::int64_t>(count)), name,
                            [&](std::int64_t, std::string_view field) { numbers.emplace_back(field); }));
    EXPECT_EQ(name, stored);
    ASSERT_EQ(numbers.size(), count);
    if (count > 0) {
      // Numbers stand to the right in five characters, so 450 has two spaces in front. The guard
      // is needed because back() on an empty list is undefined.
      EXPECT_EQ(numbers.back(), std::string(5 - std::to_string(count).size(), ' ') + std::to_string(count));
    }
  }
}

}  // namespace
}  // namespace zqxworkbook
