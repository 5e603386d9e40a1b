// SPDX-License-Identifier: MIT
// One validation of a control file for zqx check and zqx ctl: the file read
// as zqx2csv reads it, with the model file it names, and every problem the
// run would meet, each with its line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zqxtool {

struct Problem {
  std::int64_t line = 0;  // 0: the file as a whole
  std::string text;
  bool warning = false;   // the run goes through, but its output may surprise
  bool note = false;      // worth knowing; the run goes through as asked
};

// The problems of the control file at `path`, ordered by line. Throws
// CommandError when the file cannot be opened.
std::vector<Problem> checkControlFile(const std::string& path);

// "NAME:LINE: text", "NAME:LINE: warning: text", "NAME:LINE: note: text":
// one line per problem.
std::string problemLine(const std::string& name, const Problem& problem);

}  // namespace zqxtool
