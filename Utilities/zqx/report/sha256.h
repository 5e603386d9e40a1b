// SPDX-License-Identifier: MIT
// SHA-256, for the hash that names the page's own script in its security policy.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zqxreport {

std::array<std::uint8_t, 32> sha256(std::string_view bytes);

// The digest in base64, as a Content-Security-Policy hash source writes it.
std::string sha256Base64(std::string_view bytes);

}  // namespace zqxreport
