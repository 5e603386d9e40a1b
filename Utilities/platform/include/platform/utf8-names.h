// SPDX-License-Identifier: MIT
// Names are UTF-8 everywhere in our code; a path is made from a name only
// here. On Windows a path made from a plain string would read it in the
// system's code page, so the names go through char8_t.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace zqx::platform {

std::filesystem::path pathFromUtf8(std::string_view name);
std::string utf8Name(const std::filesystem::path& path);

}  // namespace zqx::platform
