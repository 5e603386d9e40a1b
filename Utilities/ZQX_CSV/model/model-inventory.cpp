// Looking up the 30-character names of the model variables.
#include "model/model-inventory.h"

#include <cstddef>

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

}  // namespace zqx2csv
