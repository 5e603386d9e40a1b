// SPDX-License-Identifier: MIT
// Paths from UTF-8 names and back.
#include "platform/utf8-names.h"

#include <cstddef>

namespace zqx::platform {

// Carries names between UTF-8 strings and filesystem paths by copying them byte by byte through
// std::u8string, whose encoding the library takes as UTF-8 whatever the platform's narrow encoding
// is.
std::filesystem::path pathFromUtf8(std::string_view name) {
  std::u8string text(name.size(), u8'\0');
  for (std::size_t i = 0; i < name.size(); ++i) text[i] = static_cast<char8_t>(name[i]);
  return std::filesystem::path(text);
}

std::string utf8Name(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  std::string name(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) name[i] = static_cast<char>(text[i]);
  return name;
}

}  // namespace zqx::platform
