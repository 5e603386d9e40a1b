// SPDX-License-Identifier: MIT
// Test support: running executables and handling files.
#include "support/run-program.h"

#include "support/process.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace zqxtest {

// Runs programs for tests and handles the files around them. Both run functions hand their
// arguments to runProcess unchanged and differ only in the last flag, which asks for a terminal as
// standard error. A TempDir supplies the working folder and removes it at the end of its life. The
// file helpers move bytes untranslated, so results can be compared exactly.
ProgramResult runProgram(const std::string& executable, const std::vector<std::string>& arguments,
                         const std::filesystem::path& workingDirectory, const std::string& input,
                         int timeoutSeconds) {
  return runProcess(executable, arguments, workingDirectory, input, timeoutSeconds, false);
}

ProgramResult runProgramOnTerminal(const std::string& executable, const std::vector<std::string>& arguments,
                                   const std::filesystem::path& workingDirectory, const std::string& input,
                                   int timeoutSeconds) {
  return runProcess(executable, arguments, workingDirectory, input, timeoutSeconds, true);
}

TempDir::TempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("zqxtest-" + std::to_string(rd()) + std::to_string(processId()));
    // False means the directory already exists, so another number is drawn; other failures throw
    // at once. Only a folder created here is taken, since the destructor deletes it with its
    // content.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken rights away from the folder, which would block the removal. Errors go to
  // `ec` because a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::filesystem::path& file) {
  // Binary mode keeps CR LF as two bytes on Windows.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void writeFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> folderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no set order; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::string lfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

}  // namespace zqxtest
