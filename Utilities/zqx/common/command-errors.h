// SPDX-License-Identifier: MIT
// The two ways a command of the tool fails: a command line it cannot accept
// (exit status 2) and a failure of the work itself (exit status 1). Every part
// of the tool throws these; the command's caller tells them apart.
#pragma once

#include <stdexcept>

namespace zqxtool {

// A command line the tool cannot accept: reported with a pointer to --help, exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failure of the command's work (a file that cannot be read, a bad input row): exit status 1.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zqxtool
