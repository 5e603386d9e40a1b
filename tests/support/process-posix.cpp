// SPDX-License-Identifier: MIT
// Test support on POSIX systems: a program started with fork and execv, its
// standard streams on pipes (standard error optionally on a pseudo-terminal).
#ifndef _WIN32
#include "support/process.h"

#include <elf.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace zqxtest {

namespace {

// Standard error as a pseudo-terminal in raw mode (nothing added to what the
// program writes): [0] the side the test reads, [1] the program's side.
void openTerminal(int ends[2]) {
  if (openpty(&ends[0], &ends[1], nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  termios mode{};
  tcgetattr(ends[1], &mode);
  cfmakeraw(&mode);
  tcsetattr(ends[1], TCSANOW, &mode);
}

// The emulator a cross build's tests run under (ZQX_TEST_EMULATOR, words
// separated by blanks).
std::vector<std::string> emulatorWords() {
  std::vector<std::string> words;
  if (const char* emulator = std::getenv("ZQX_TEST_EMULATOR")) {
    std::istringstream in(emulator);
    for (std::string word; in >> word;) words.push_back(word);
  }
  return words;
}

// The ELF machine this test program was built for (0: not known, and then
// every ELF program is taken for one of the target).
#if defined(__aarch64__)
constexpr std::uint16_t TargetMachine = EM_AARCH64;
#elif defined(__x86_64__)
constexpr std::uint16_t TargetMachine = EM_X86_64;
#else
constexpr std::uint16_t TargetMachine = 0;
#endif

// Whether `executable` is an ELF program of the target (e_machine, at byte 18,
// in the file's own byte order, little-endian on every target we build).
bool isTargetProgram(const std::string& executable) {
  const int fd = open(executable.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char header[20] = {};
  const bool whole = read(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header);
  close(fd);
  if (!whole || std::memcmp(header, ELFMAG, SELFMAG) != 0) return false;
  const auto machine = static_cast<std::uint16_t>(header[18] | (header[19] << 8));
  return TargetMachine == 0 || machine == TargetMachine;
}

}  // namespace

ProgramResult runProcess(const std::string& executable, const std::vector<std::string>& arguments,
                  const std::filesystem::path& workingDirectory, const std::string& input, int timeoutSeconds,
                  bool errorOnTerminal) {
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe(inPipe) != 0 || pipe(outPipe) != 0) throw std::runtime_error("pipe");
  if (errorOnTerminal) {
    openTerminal(errPipe);
  } else if (pipe(errPipe) != 0) {
    throw std::runtime_error("pipe");
  }
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    dup2(inPipe[0], 0);
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    for (int fd : {inPipe[0], inPipe[1], outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
    if (chdir(workingDirectory.c_str()) != 0) _exit(127);
    execProgram(executable, arguments);
  }
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  signal(SIGPIPE, SIG_IGN);
  fcntl(inPipe[1], F_SETFL, O_NONBLOCK);

  ProgramResult result;
  std::size_t written = 0;
  bool inOpen = true, outOpen = true, errOpen = true;
  if (input.empty()) {
    close(inPipe[1]);
    inOpen = false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  char buffer[65536];
  while (outOpen || errOpen) {
    pollfd fds[3];
    int n = 0;
    if (outOpen) fds[n++] = {outPipe[0], POLLIN, 0};
    if (errOpen) fds[n++] = {errPipe[0], POLLIN, 0};
    if (inOpen) fds[n++] = {inPipe[1], POLLOUT, 0};
    const int ready = poll(fds, static_cast<nfds_t>(n), 200);
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      break;
    }
    if (ready <= 0) continue;
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inPipe[1]) {
        const ssize_t w = write(inPipe[1], input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<std::size_t>(w);
        if (w < 0 || written == input.size()) {
          close(inPipe[1]);
          inOpen = false;
        }
        continue;
      }
      const ssize_t r = read(fds[i].fd, buffer, sizeof buffer);
      if (r <= 0) {
        close(fds[i].fd);
        (fds[i].fd == outPipe[0] ? outOpen : errOpen) = false;
      } else {
        (fds[i].fd == outPipe[0] ? result.out : result.err).append(buffer, static_cast<std::size_t>(r));
      }
    }
  }
  if (inOpen) close(inPipe[1]);
  if (outOpen) close(outPipe[0]);
  if (errOpen) close(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

bool terminalsAvailable() { return true; }

std::vector<std::string> commandWords(const std::string& executable, const std::vector<std::string>& arguments) {
  std::vector<std::string> words;
  if (isTargetProgram(executable)) words = emulatorWords();
  words.push_back(executable);
  words.insert(words.end(), arguments.begin(), arguments.end());
  return words;
}

std::string shellCommand(const std::string& executable, const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& word : commandWords(executable, arguments)) {
    if (!line.empty()) line += ' ';
    line += '\'';
    for (const char c : word) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
    line += '\'';
  }
  return line;
}

bool programsRunUnderEmulator() { return !emulatorWords().empty(); }

void execProgram(const std::string& executable, const std::vector<std::string>& arguments) {
  std::vector<std::string> words = commandWords(executable, arguments);
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // An emulator's own name is looked up on the PATH.
  execvp(argv[0], argv.data());
  _exit(127);
}

int startInBackground(const std::string& executable, const std::filesystem::path& directory, int standardOutput,
                      bool defaultBrokenPipe) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (defaultBrokenPipe) signal(SIGPIPE, SIG_DFL);
    const int in = open("/dev/null", O_RDONLY);
    const int out = standardOutput >= 0
                        ? standardOutput
                        : open((directory / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open((directory / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close_range(3, ~0u, 0);  // no other end of any pipe or file of the test stays open
    execProgram(executable);
  }
  return static_cast<int>(pid);
}

int processId() { return static_cast<int>(getpid()); }

std::string copyForEveryUser(const std::string& executable, const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const fs::perms everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(folder, everyone);
  const fs::path copy = folder / fs::path(executable).filename();
  fs::copy_file(executable, copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, everyone);
  return copy.string();
}

}  // namespace zqxtest
#endif
