// SPDX-License-Identifier: MIT
// Names derived from the run configuration.
#include "config/run-config.h"

#include <string>

namespace zqx2csv {

NameField zoneCsvFileNameFor(const NameField& csvFileName) {
  std::string joined = "Zone-";
  joined.append(asText(csvFileName));
  return makeNameField(joined);
}

NameField defaultCsvFileName(std::int32_t position) {
  return makeNameField("Var" + std::to_string(position) + ".csv");
}

}  // namespace zqx2csv
