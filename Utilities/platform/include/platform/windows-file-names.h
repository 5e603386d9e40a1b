// SPDX-License-Identifier: MIT
// The names Windows cannot give a file: a last part with a character below
// 32 or one of " * : < > ? |, a reserved device name (CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9, with or without an extension), or a trailing dot or
// blank. Windows would open a device for such a name (NUL swallows a whole
// series, COM1 sends it to a serial port), fail with another error, or give
// the file another name than the one asked for.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zqx::platform {

// Why the last part of `path` (after its last / or \) cannot be a file's name
// on Windows ("a reserved device name", "the character '?'", ...); nothing
// when it can. The parts "." and ".." are folders, left to the opening.
[[nodiscard]] std::optional<std::string> windowsNameProblem(std::string_view path);

// The system's text for such a name (Windows error 123).
inline constexpr std::string_view WindowsBadNameText =
    "The filename, directory name, or volume label syntax is incorrect.";

}  // namespace zqx::platform
