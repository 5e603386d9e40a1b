// SPDX-License-Identifier: MIT
// Names derived from the run configuration.
#include "config/run-config.h"

#include <string>

#include "records/csv-file-format.h"

namespace zqx2csv {

NameField zoneCsvFileNameFor(const NameField& csvFileName) {
  std::string joined(ZoneFileNamePrefix);
  joined.append(asText(csvFileName));
  return makeNameField(joined);
}

NameField defaultCsvFileName(std::int32_t position) {
  return makeNameField(std::string(DefaultCsvNamePrefix) + std::to_string(position) + std::string(CsvNameSuffix));
}

}  // namespace zqx2csv
