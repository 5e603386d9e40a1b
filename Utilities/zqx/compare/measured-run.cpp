// SPDX-License-Identifier: MIT
// Reading, pairing and grouping the measurements of one run.
#include "compare/measured-run.h"

#include <cmath>

#include "common/civil-days.h"
#include "common/command-errors.h"
#include "common/number-text.h"
#include "platform/utf8-names.h"

namespace zqxcompare {

// Ties a model file to a measurements file. measureRun takes names, segment count and reference
// date from the model, has the measurements checked against them, then pairs and groups what was
// read; each stage uses the result of the one before, so their order is fixed. parseDuration
// stands apart and turns option text into days.
std::vector<std::string> variableNamesOf(const zqx::ModelFile& file) {
  std::vector<std::string> names;
  for (std::int32_t k = 1; k <= file.variableCount(); ++k) {
    const zqx::TextField field = file.variableName(k);
    const std::string_view name = field.view();
    const std::size_t last = name.find_last_not_of(' ');
    // A name made only of blanks becomes empty but keeps its place, so variable k stays at index k
    // - 1.
    names.emplace_back(name.substr(0, last == std::string_view::npos ? 0 : last + 1));
  }
  return names;
}

MeasuredRun measureRun(const zqx::ModelFile& file, const std::string& measurementsPath, const PairingRule& rule,
                       const std::optional<Criterion>& criterion) {
  MeasuredRun measured;
  measured.variableNames = variableNamesOf(file);
  MeasurementTargets targets;
  targets.segmentCount = file.segmentCount();
  targets.variableNames = measured.variableNames;
  const zqx::DateTime& reference = file.referenceDate();
  // Measurement times are counted from this day, which lets them be compared directly with the
  // model's step times.
  targets.referenceDay = zqxtool::daysFromCivil(reference.year, reference.month, reference.day);
  measured.set = readMeasurements(zqx::platform::pathFromUtf8(measurementsPath), measurementsPath, targets);
  measured.run = pairWithModel(file, measured.set.measurements, rule, criterion);
  measured.rows = stationRows(measured.set.measurements, measured.run, rule.window > 0.0, criterion);
  return measured;
}

double parseDuration(std::string_view option, std::string_view text) {
  double unit = 1.0;
  std::string_view number = text;
  struct Unit {
    std::string_view suffix;
    double days;
  };
  static constexpr Unit Units[] = {{"min", 1.0 / 1440.0}, {"h", 1.0 / 24.0}, {"s", 1.0 / 86400.0}, {"d", 1.0}};
  // The suffixes end in different letters, so at most one can match. Text without a suffix keeps
  // the unit of one day; "6h" becomes 6 / 24 = 0.25.
  for (const auto& [suffix, days] : Units) {
    if (text.ends_with(suffix)) {
      number = text.substr(0, text.size() - suffix.size());
      unit = days;
      break;
    }
  }
  const std::optional<double> value = zqxtool::parseDouble(number);
  // Zero is accepted as a length; negative and non-finite numbers are not.
  if (!value || !std::isfinite(*value) || *value < 0.0) {
    throw zqxtool::UsageError("--" + std::string(option) +
                              " takes a length of time such as 0.5 (days), 6h, 30min or 90s, not '" + std::string(text) + "'");
  }
  return *value * unit;
}

}  // namespace zqxcompare
