// Looking up the 30-character names of the model variables.
#include "model/model-inventory.h"

#include <cstddef>

#include "records/table-storage.h"

namespace zqx2csv {

namespace {
constexpr std::string_view VariableNotInFile = "Variable not in file          ";
static_assert(VariableNotInFile.size() == VariableNameWidth);
}  // namespace

std::string_view ModelInventory::variableName(std::int32_t number) const {
  if (number < 1 || number > modelVariableCount ||
      static_cast<std::size_t>(number) > variableNames.size())
    return VariableNotInFile;
  const VariableName& name = variableNames[static_cast<std::size_t>(number - 1)];
  return std::string_view(name.data(), name.size());
}

std::vector<std::string_view> ModelInventory::namesOf(std::span<const std::int32_t> numbers) const {
  std::vector<std::string_view> names = allocateTable<std::string_view>({static_cast<std::int64_t>(numbers.size())});
  for (std::size_t i = 0; i < numbers.size(); ++i) names[i] = variableName(numbers[i]);
  return names;
}

}  // namespace zqx2csv
