// SPDX-License-Identifier: MIT
// Looking up the 30-character names of the model variables.
#include "model/model-inventory.h"

#include <algorithm>
#include <cstddef>

#include "config/config-values.h"
#include "containers/table-storage.h"

namespace zqx2csv {

namespace {
constexpr std::string_view VariableNotInFile = "Variable not in file          ";
static_assert(VariableNotInFile.size() == VariableNameWidth);
}  // namespace

// Numbers must arrive in ascending order, since variableName finds them by binary search over
// keptNames.
void ModelInventory::keepName(std::int32_t number, const VariableName& name) {
  appendEntry(keptNames, std::pair{number, name});
}

// A found name is a view into keptNames with its full width, trailing blanks included, so it must
// not outlive that entry.
std::string_view ModelInventory::variableName(std::int32_t number) const {
  if (number < 1 || number > modelVariableCount) return VariableNotInFile;
  const auto kept = std::lower_bound(keptNames.begin(), keptNames.end(), number,
                                     [](const auto& entry, std::int32_t n) { return entry.first < n; });
  // The search stops at the first number not below the one asked for: with 3 and 7 kept, 5 lands
  // on 7, so equality must be checked.
  if (kept == keptNames.end() || kept->first != number) return VariableNotInFile;
  return std::string_view(kept->second.data(), kept->second.size());
}

std::vector<std::string_view> ModelInventory::namesOf(std::span<const std::int32_t> numbers) const {
  std::vector<std::string_view> names = allocateTable<std::string_view>({static_cast<std::int64_t>(numbers.size())});
  for (std::size_t i = 0; i < numbers.size(); ++i) names[i] = variableName(numbers[i]);
  return names;
}

}  // namespace zqx2csv
