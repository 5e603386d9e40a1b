// SPDX-License-Identifier: MIT
// Writing the station table: numbers in their shortest exact text.
#include "compare/tidy-csv.h"

#include "common/csv-reader.h"
#include "common/number-text.h"

namespace zqxcompare {

// Writes nothing for an empty value; the comma comes from the caller, so the columns stay in
// place.
void appendCell(std::string& out, const std::optional<double>& value) {
  if (value) zqxtool::appendNumber(out, *value);
}

std::string stationTableCsv(const std::vector<StationRow>& rows, const std::vector<std::string>& variableNames,
                            const TableOptions& options) {
  std::string out = "station,variable,name,measurements,unpaired,n";
  // The header takes its names from FitNames and the rows their cells from `fit.values`, so both
  // must have the same order and length.
  for (const std::string_view name : FitNames) {
    out += ',';
    out += name;
  }
  out += ",window_hits,criterion,model_violation,measured_violation";
  if (options.ratings != RatingKind::None) out += ",rating";
  out += ",empty_because\n";
  for (const StationRow& row : rows) {
    out += row.segment == 0 ? std::string("all") : std::to_string(row.segment);
    out += ',';
    out += std::to_string(row.variable);
    out += ',';
    // Variable numbers count from 1, and `variableNames` must reach the highest one in the rows.
    zqxtool::appendCsvField(out, variableNames[static_cast<std::size_t>(row.variable - 1)]);
    out += ',' + std::to_string(row.measurements) + ',' + std::to_string(row.unpaired) + ',' +
           std::to_string(row.fit.pairs);
    for (const auto& value : row.fit.values) {
      out += ',';
      appendCell(out, value);
    }
    out += ',';
    appendCell(out, row.windowHits);
    out += ',';
    // Read without asking whether it is there: `options.criterion` must hold the criterion that
    // stationRows was given whenever a row is marked with it.
    if (row.criterionApplies) zqxtool::appendCsvField(out, options.criterion->text);
    out += ',';
    appendCell(out, row.modelViolation);
    out += ',';
    appendCell(out, row.measuredViolation);
    if (options.ratings != RatingKind::None) {
      out += ',';
      out += rating(row.fit, options.ratings);
    }
    // Reasons from the fit, the window and the criterion share one cell; "; " is added only when
    // something precedes.
    std::string reasons = row.fit.reasons();
    if (!row.windowEmpty.empty()) {
      if (!reasons.empty()) reasons += "; ";
      reasons += "window_hits: ";
      reasons += row.windowEmpty;
    }
    if (row.criterionApplies && !row.modelViolation) {
      if (!reasons.empty()) reasons += "; ";
      reasons += "model_violation: no finite model value at the station";
    }
    out += ',';
    zqxtool::appendCsvField(out, reasons);
    out += '\n';
  }
  return out;
}

}  // namespace zqxcompare
