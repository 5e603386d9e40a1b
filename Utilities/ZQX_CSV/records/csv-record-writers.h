// SPDX-License-Identifier: MIT
// The two data records of the CSV files, written straight into the channel's
// output block: a dated record of segment values and a timed record of zone
// values. Their bytes are those of the general layout executor for the
// layouts named below, record reversion included.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "records/channels.h"

namespace zqx2csv {

// The records of DatedValuesRecord (csv-file-format.h) for the items
// dateText, clockText and the values: 200 values on the first record, then
// records of 200 values each.
void writeDatedValuesRecord(RecordChannel& channel, std::string_view dateText, std::string_view clockText,
                            std::span<const float> values);
void writeDatedValuesRecord(int channel, std::string_view dateText, std::string_view clockText,
                            std::span<const float> values);

// The same records formatted ahead of their writing (on any thread): their
// length with every CR LF, their bytes at `out`, and their writing to a file
// channel record by record, as writeDatedValuesRecord writes them.
std::size_t datedValuesRecordsBytes(std::size_t values);
// Where each record of such a group ends (past its CR LF), from the group's start.
std::vector<std::size_t> datedValuesRecordEnds(std::size_t values);
void formatDatedValuesRecords(char* out, std::string_view dateText, std::string_view clockText,
                              std::span<const float> values);
void writeFormattedDatedValuesRecords(RecordChannel& channel, const char* records, std::size_t values);

// The records of TimedValuesRecord for the items modelTime and the values:
// 100 values on the first record, then records of 100 each.
void writeTimedValuesRecord(RecordChannel& channel, double modelTime, std::span<const float> values);
void writeTimedValuesRecord(int channel, double modelTime, std::span<const float> values);

// The same records formatted ahead of their writing, as for the dated ones.
std::size_t timedValuesRecordsBytes(std::size_t values);
void formatTimedValuesRecords(char* out, double modelTime, std::span<const float> values);
void writeFormattedTimedValuesRecords(RecordChannel& channel, const char* records, std::size_t values);

}  // namespace zqx2csv
