// SPDX-License-Identifier: MIT
// Test support: run a real executable in a directory with given console input,
// and small file helpers for byte-exact comparisons.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zqxtest {

struct ProgramResult {
  int exitStatus = -1;  // the process's exit status, or 128 + signal
  std::string out;      // standard output, byte for byte
  std::string err;      // standard error, byte for byte
};

// Runs `executable` with `arguments` in `workingDirectory`, feeding `input` on
// standard input (then end of input). Waits at most `timeoutSeconds`.
ProgramResult runProgram(const std::string& executable, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory, const std::string& input = "",
                         int timeoutSeconds = 120);

// As runProgram, with standard error a pseudo-terminal: `err` holds every byte
// the terminal received.
ProgramResult runProgramOnTerminal(const std::string& executable, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& workingDirectory, const std::string& input = "",
                                   int timeoutSeconds = 120);

// Whether runProgramOnTerminal can give a program a pseudo-terminal here (not
// on Windows). Tests that need one skip themselves by name with
// ZQX_SKIP_WITHOUT_TERMINAL().
bool terminalsAvailable();
#define ZQX_SKIP_WITHOUT_TERMINAL()                                                     \
  if (!::zqxtest::terminalsAvailable()) GTEST_SKIP() << "no pseudo-terminal on this target"; \
  static_assert(true)

// A fresh empty directory, removed with its content when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::string& bytes);

// The names of the folder's entries, sorted.
std::vector<std::string> folderEntries(const std::filesystem::path& folder);

// True when `part` is `whole` cut after one of its CR LF records (or empty):
// what a run stopped part-way may leave of a file.
inline bool isWholeRecordsPrefix(const std::string& part, const std::string& whole) {
  return whole.starts_with(part) && (part.empty() || part.ends_with("\r\n"));
}

// Lines joined with CR LF, each line followed by CR LF.
std::string crlf(const std::vector<std::string>& lines);

// Lines each followed by LF alone: answers as typed at the console, or a file
// written with LF line ends.
std::string lfLines(const std::vector<std::string>& lines);

}  // namespace zqxtest
