// SPDX-License-Identifier: MIT
// The CSV data records, written with the field widths of their layouts fixed:
// every value is 16 bytes (F15.5 and ","), so a record's length is known
// before it is built and it goes straight into the channel's block.
#include "records/csv-record-writers.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "records/channels.h"
#include "records/csv-file-format.h"
#include "records/edit-output.h"
#include "records/fixed-real-field.h"
#include "records/formatted-output.h"
#include "records/output-item.h"
#include "records/record-layout.h"

namespace zqx2csv {

namespace {

// The value fields are edited by the F15.5 field's own procedure.
static_assert(DatedValuesRecord.valueEdit == "F15.5" && TimedValuesRecord.valueEdit == "F15.5");
constexpr std::size_t ValueFieldBytes = DatedValuesRecord.valueFieldBytes();
static_assert(TimedValuesRecord.valueFieldBytes() == ValueFieldBytes);
// The leads are edited in place below: A10, " ", A8, "," and F15.5, ",".
constexpr std::size_t DatedPrefixBytes = DatedValuesRecord.leadBytes;
constexpr std::size_t TimedPrefixBytes = TimedValuesRecord.leadBytes;
static_assert(DatedPrefixBytes == 20 && TimedPrefixBytes == 16);
constexpr std::size_t DatedValuesPerRecord = DatedValuesRecord.perRecord;
constexpr std::size_t TimedValuesPerRecord = TimedValuesRecord.perRecord;

char* putValueFields(char* out, std::span<const float> values) {
  return editReal32F15_5Fields(out, values.data(), values.size());
}

// The records that follow the first one: only values, `perRecord` at most.
void writeContinuationRecords(RecordChannel& channel, std::span<const float> values, std::size_t perRecord) {
  while (!values.empty()) {
    const std::size_t count = std::min(values.size(), perRecord);
    const std::size_t length = count * ValueFieldBytes;
    putValueFields(channel.beginRecord(length), values.first(count));
    channel.endRecord(length);
    values = values.subspan(count);
  }
}

// A channel that is not a connected file (the console, or nothing): the
// general executor writes it, and reports what is wrong with it.
void writeThroughLayout(int channel, const RecordLayout& layout, std::span<const OutputItem> firstItems,
                        std::span<const float> values) {
  FormattedWrite write(channel, layout);
  for (const OutputItem& item : firstItems) write.item(item);
  for (const float value : values) write.item(OutputItem(value));
  write.finish();
}

// Where each record of a group of `values` values ends (past its CR LF).
std::vector<std::size_t> recordEnds(const ValuesRecordFormat& format, std::size_t values) {
  std::vector<std::size_t> ends;
  std::size_t count = std::min(values, format.perRecord);
  std::size_t end = format.leadBytes + count * format.valueFieldBytes() + 2;
  ends.push_back(end);
  for (values -= count; values != 0; values -= count) {
    count = std::min(values, format.perRecord);
    end += count * format.valueFieldBytes() + 2;
    ends.push_back(end);
  }
  return ends;
}

// The value fields and line ends of a group whose prefix is already at `out`.
void formatRecordValues(char* out, std::size_t prefixBytes, std::span<const float> values, std::size_t perRecord) {
  const std::size_t first = std::min(values.size(), perRecord);
  out = putValueFields(out + prefixBytes, values.first(first));
  *out++ = '\r';
  *out++ = '\n';
  values = values.subspan(first);
  while (!values.empty()) {
    const std::size_t count = std::min(values.size(), perRecord);
    out = putValueFields(out, values.first(count));
    *out++ = '\r';
    *out++ = '\n';
    values = values.subspan(count);
  }
}

// A formatted group written record by record.
void writeFormattedRecords(RecordChannel& channel, const char* records, std::size_t prefixBytes, std::size_t values,
                           std::size_t perRecord) {
  const std::size_t first = std::min(values, perRecord);
  std::size_t length = prefixBytes + first * ValueFieldBytes + 2;
  channel.putFormattedRecord({records, length});
  records += length;
  values -= first;
  while (values != 0) {
    const std::size_t count = std::min(values, perRecord);
    length = count * ValueFieldBytes + 2;
    channel.putFormattedRecord({records, length});
    records += length;
    values -= count;
  }
}

}  // namespace

void writeDatedValuesRecord(RecordChannel& channel, std::string_view dateText, std::string_view clockText,
                            std::span<const float> values) {
  const std::size_t first = std::min(values.size(), DatedValuesPerRecord);
  const std::size_t length = DatedPrefixBytes + first * ValueFieldBytes;
  char* out = channel.beginRecord(length);
  if (out == nullptr) {
    static const RecordLayout layout = RecordLayout::parse(DatedValuesRecord.layout);
    const OutputItem prefix[] = {OutputItem(dateText), OutputItem(clockText)};
    writeThroughLayout(channel.number(), layout, prefix, values);
    return;
  }
  editText(out, 10, dateText);
  out[10] = ' ';
  editText(out + 11, 8, clockText);
  out[19] = ',';
  putValueFields(out + DatedPrefixBytes, values.first(first));
  channel.endRecord(length);
  writeContinuationRecords(channel, values.subspan(first), DatedValuesPerRecord);
}

std::size_t datedValuesRecordsBytes(std::size_t values) {
  return DatedValuesRecord.bytes(values);
}

std::vector<std::size_t> datedValuesRecordEnds(std::size_t values) {
  return recordEnds(DatedValuesRecord, values);
}

void formatDatedValuesRecords(char* out, std::string_view dateText, std::string_view clockText,
                              std::span<const float> values) {
  editText(out, 10, dateText);
  out[10] = ' ';
  editText(out + 11, 8, clockText);
  out[19] = ',';
  formatRecordValues(out, DatedPrefixBytes, values, DatedValuesPerRecord);
}

void writeFormattedDatedValuesRecords(RecordChannel& channel, const char* records, std::size_t values) {
  writeFormattedRecords(channel, records, DatedPrefixBytes, values, DatedValuesPerRecord);
}

std::size_t timedValuesRecordsBytes(std::size_t values) {
  return TimedValuesRecord.bytes(values);
}

void formatTimedValuesRecords(char* out, double modelTime, std::span<const float> values) {
  editReal64(out, 15, 5, modelTime);
  out[15] = ',';
  formatRecordValues(out, TimedPrefixBytes, values, TimedValuesPerRecord);
}

void writeFormattedTimedValuesRecords(RecordChannel& channel, const char* records, std::size_t values) {
  writeFormattedRecords(channel, records, TimedPrefixBytes, values, TimedValuesPerRecord);
}

void writeTimedValuesRecord(RecordChannel& channel, double modelTime, std::span<const float> values) {
  const std::size_t first = std::min(values.size(), TimedValuesPerRecord);
  const std::size_t length = TimedPrefixBytes + first * ValueFieldBytes;
  char* out = channel.beginRecord(length);
  if (out == nullptr) {
    static const RecordLayout layout = RecordLayout::parse(TimedValuesRecord.layout);
    const OutputItem prefix[] = {OutputItem(modelTime)};
    writeThroughLayout(channel.number(), layout, prefix, values);
    return;
  }
  editReal64(out, 15, 5, modelTime);
  out[15] = ',';
  putValueFields(out + TimedPrefixBytes, values.first(first));
  channel.endRecord(length);
  writeContinuationRecords(channel, values.subspan(first), TimedValuesPerRecord);
}

void writeDatedValuesRecord(int channel, std::string_view dateText, std::string_view clockText,
                            std::span<const float> values) {
  RecordChannel held(channel);
  writeDatedValuesRecord(held, dateText, clockText, values);
}

void writeTimedValuesRecord(int channel, double modelTime, std::span<const float> values) {
  RecordChannel held(channel);
  writeTimedValuesRecord(held, modelTime, values);
}

}  // namespace zqx2csv
