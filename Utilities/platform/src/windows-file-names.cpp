// SPDX-License-Identifier: MIT
// The names Windows cannot give a file.
#include "platform/windows-file-names.h"

#include <array>
#include <cctype>

namespace zqx::platform {

namespace {

// Judges whether Windows would refuse or alter the last component of a path, and words the reason
// for a message. Characters are checked first, then device names, then a trailing dot or blank, so
// the first fault found is the one told. Letters compare without regard to case.
bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool isDeviceName(std::string_view part) {
  // The device is the part before its first dot, blanks before the dot ignored.
  std::string_view base = part.substr(0, part.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (sameLetters(base, device)) return true;
  }
  // Only a digit from 1 to 9 makes a port: "com1.txt" is reserved, "COM10" and "COM0" are not.
  if (base.size() == 4 && base[3] >= '1' && base[3] <= '9') {
    return sameLetters(base.substr(0, 3), "COM") || sameLetters(base.substr(0, 3), "LPT");
  }
  return false;
}

}  // namespace

std::optional<std::string> windowsNameProblem(std::string_view path) {
  // Both separators count. A path that ends in one leaves an empty part, which passes.
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view part = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (part.empty() || part == "." || part == "..") return std::nullopt;
  for (const char c : part) {
    if (static_cast<unsigned char>(c) < 32) return "a control character";
    if (std::string_view("\"*:<>?|").find(c) != std::string_view::npos) return std::string("the character '") + c + "'";
  }
  if (isDeviceName(part)) return "a reserved device name";
  if (part.back() == '.') return "a trailing dot";
  if (part.back() == ' ') return "a trailing blank";
  return std::nullopt;
}

}  // namespace zqx::platform
