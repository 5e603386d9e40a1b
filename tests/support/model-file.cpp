// SPDX-License-Identifier: MIT
// Test support: see model-file.h.
#include "support/model-file.h"

#include "zqxread/model-writer.h"

namespace zqxtest {

void writeModelFile(const std::filesystem::path& file, const ModelFileSpec& spec) {
  const auto variableCount = static_cast<std::int32_t>(spec.names.size());
  zqx::ModelWriter writer(file, spec.segmentCount, variableCount);
  writer.setReferenceDate(zqx::DateTime{spec.year, spec.month, spec.day, spec.hour, spec.minute, spec.second});
  for (std::int32_t v = 1; v <= variableCount; ++v) {
    const auto at = static_cast<std::size_t>(v - 1);
    writer.setVariable(v, spec.names[at], spec.descriptions.empty() ? "description" : spec.descriptions[at]);
  }
  std::vector<float> values(static_cast<std::size_t>(variableCount) *
                            static_cast<std::size_t>(spec.segmentCount));
  for (std::size_t t = 0; t < spec.times.size(); ++t) {
    for (int v = 1; v <= variableCount; ++v)
      for (int s = 1; s <= spec.segmentCount; ++s)
        values[static_cast<std::size_t>((v - 1) * spec.segmentCount + (s - 1))] =
            spec.value(v, s, static_cast<int>(t + 1));
    writer.appendStep(spec.times[t], values);
  }
  writer.close();
}

std::vector<std::string> numberedNames(std::int32_t count) {
  std::vector<std::string> names;
  for (std::int32_t v = 1; v <= count; ++v) names.push_back("VAR" + std::to_string(v));
  return names;
}

std::vector<double> stepTimes(std::int32_t count, const std::function<double(std::int32_t)>& time) {
  std::vector<double> times;
  for (std::int32_t t = 1; t <= count; ++t) times.push_back(time(t));
  return times;
}

}  // namespace zqxtest
