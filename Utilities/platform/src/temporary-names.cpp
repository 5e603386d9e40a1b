// SPDX-License-Identifier: MIT
// Temporary names beside a target, built from the names' UTF-8 text so that a
// name in any script gives the same temporary on every system.
#include "platform/temporary-names.h"

#include <string>
#include <string_view>

#include "platform/utf8-names.h"

namespace zqx::platform {

namespace {

constexpr std::string_view ModelWriterSuffix = ".zqx-new";
constexpr std::string_view PartialInfix = ".partial-";

// `target` with its file name replaced by "." NAME `suffix`.
std::filesystem::path besideAs(const std::filesystem::path& target, std::string_view suffix) {
  std::filesystem::path temporary = target;
  temporary.replace_filename(pathFromUtf8("." + utf8Name(target.filename()) + std::string(suffix)));
  return temporary;
}

}  // namespace

std::filesystem::path modelWriterTemporaryPath(const std::filesystem::path& target) {
  return besideAs(target, ModelWriterSuffix);
}

std::filesystem::path partialOutputPath(const std::filesystem::path& target, long processId) {
  return besideAs(target, std::string(PartialInfix) + std::to_string(processId));
}

bool isTemporaryNameOf(const std::filesystem::path& entry, const std::filesystem::path& targetName) {
  const std::string name = utf8Name(entry);
  std::string_view rest = name;
  // The model writer's temporary of a partial output: "." + ".NAME.partial-PID" + ".zqx-new".
  if (rest.starts_with("..") && rest.ends_with(ModelWriterSuffix)) {
    rest = rest.substr(1, rest.size() - 1 - ModelWriterSuffix.size());
  }
  const std::string prefix = "." + utf8Name(targetName) + std::string(PartialInfix);
  if (!rest.starts_with(prefix) || rest.size() == prefix.size()) return false;
  rest.remove_prefix(prefix.size());
  return rest.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace zqx::platform
