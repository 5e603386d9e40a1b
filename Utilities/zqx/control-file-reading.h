// SPDX-License-Identifier: MIT
// A control file read with the program's own reader, shared by zqx check and
// zqx report so that both see the selection zqx2csv would run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/control-file.h"
#include "config/run-config.h"

namespace zqxtool {

// Where a control file stops being readable, and why.
struct ControlFileProblem {
  std::int64_t line = 0;  // 0: the file as a whole
  std::string text;
};

// Opens `path` on the control-file channel and reads it as zqx2csv does,
// filling `config` and `lines`; the channel stays open, so the caller may read
// what follows. `content` is the file's leading bytes, to quote the line a
// failed read stopped at. Returns the problem when the read fails. Throws
// CommandError when the file cannot be opened.
[[nodiscard]] std::optional<ControlFileProblem> readControlFileAsTheProgramDoes(
    const std::string& path, const std::string& content, zqx2csv::RunConfig& config,
    zqx2csv::ControlFileLines& lines);

// The first `limit` bytes of a regular file (nothing for other kinds of file).
std::string leadingBytes(const std::string& path, std::size_t limit);

}  // namespace zqxtool
