// SPDX-License-Identifier: MIT
// Paths from UTF-8 names and back, for the library and the program alike: on
// Windows a path made from a plain string would read it in the system's code
// page, so the names go through char8_t.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace zqx::system {

inline std::filesystem::path pathFromUtf8(std::string_view name) {
  std::u8string text(name.size(), u8'\0');
  for (std::size_t i = 0; i < name.size(); ++i) text[i] = static_cast<char8_t>(name[i]);
  return std::filesystem::path(text);
}

inline std::string utf8Name(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  std::string name(text.size(), '\0');
  for (std::size_t i = 0; i < text.size(); ++i) name[i] = static_cast<char>(text[i]);
  return name;
}

}  // namespace zqx::system
