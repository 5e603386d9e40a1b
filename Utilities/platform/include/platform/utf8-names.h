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

// A name as its bytes came from a control file or the console, in UTF-8: on
// Windows the bytes themselves when they are valid UTF-8, else text in the
// system's ANSI code page (what an editor saves there by default), turned
// into UTF-8; on POSIX systems the bytes as they stand.
std::string utf8NameFromBytes(std::string_view bytes);
std::string utf8Name(const std::filesystem::path& path);

}  // namespace zqx::platform
