// The CSV data records through their record layouts.
#include "records/csv-record-writers.h"

#include "records/formatted-output.h"
#include "records/record-layout.h"

namespace zqx2csv {

void writeDatedValuesRecord(int channel, std::string_view dateText, std::string_view clockText,
                            std::span<const float> values) {
  static const RecordLayout layout = RecordLayout::parse("(A10,' ',A8,',',200(F15.5,','))");
  FormattedWrite record(channel, layout);
  record.item(dateText);
  record.item(clockText);
  for (const float value : values) record.item(value);
  record.finish();
}

void writeTimedValuesRecord(int channel, double modelTime, std::span<const float> values) {
  static const RecordLayout layout = RecordLayout::parse("(F15.5,',',100(F15.5,','))");
  FormattedWrite record(channel, layout);
  record.item(modelTime);
  for (const float value : values) record.item(value);
  record.finish();
}

}  // namespace zqx2csv
