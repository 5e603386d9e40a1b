// SPDX-License-Identifier: MIT
// Shared by the fuzz targets: see target-support.h.
#include "target-support.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "records/channels.h"
#include "run/run-end.h"

namespace zqxfuzz {

namespace {

// Prints the text of errno, so it has to run straight after the failed call. It aborts because a
// harness that cannot be set up says nothing about the input.
[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::abort();
}

// Opened on the first call and kept for the life of the process, so thousands of inputs share one
// descriptor.
int nullOutput() {
  static const int fd = [] {
    const int opened = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (opened < 0) fail("/dev/null");
    return opened;
  }();
  return fd;
}

// Reading /dev/null reports end of file at once, which is what a console read meets when an input
// supplies no console bytes.
int emptyInput() {
  static const int fd = [] {
    const int opened = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (opened < 0) fail("/dev/null");
    return opened;
  }();
  return fd;
}

// Declared ahead because the removal function calls it, while its definition registers the removal
// function.
const std::string& scratchDirectory();

// Runs as an exit handler, where an escaping exception would terminate the process. The error_code
// overload reports file system errors without throwing.
void removeScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchDirectory(), ignored);
}

// Never destroyed, so that the removal at exit still finds it.
const std::string& scratchDirectory() {
  static const std::string* directory = [] {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X characters in place, so the
    // string has to be writable.
    auto* pattern = new std::string(std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                                    "/zqxfuzz.XXXXXX");
    if (mkdtemp(pattern->data()) == nullptr) fail("mkdtemp");
    // Registered once the directory exists. Exit handlers do not run on abort(), so the scratch
    // files remain after a crash.
    std::atexit(removeScratchDirectory);
    return pattern;
  }();
  return *directory;
}

}  // namespace

void beginInput(int consoleInputFd) {
  static const zqx2csv::RunEnd throwing(&zqx2csv::channelFiles(), nullptr, &zqx2csv::endByThrowing());
  // Descriptor 0 is valid, hence the test for >= 0.
  zqx2csv::resetChannelsForTesting(consoleInputFd >= 0 ? consoleInputFd : emptyInput(),
                                   nullOutput());
}

// Routes console input back to /dev/null, so the caller can then close the descriptor it gave to
// beginInput.
void endInput() { zqx2csv::resetChannelsForTesting(emptyInput(), nullOutput()); }

int memoryFile(const std::uint8_t* data, std::size_t size) {
  const int fd = memfd_create("zqxfuzz-input", MFD_CLOEXEC);
  if (fd < 0) fail("memfd_create");
  std::size_t written = 0;
  while (written < size) {
    // write may take fewer bytes than asked, so the loop continues from where it stopped. A size
    // of 0 skips it and leaves an empty file.
    const ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) fail("write");
    written += static_cast<std::size_t>(n);
  }
  // The writes left the offset at the end, where a reader would find nothing.
  if (lseek(fd, 0, SEEK_SET) != 0) fail("lseek");
  return fd;
}

void writeFinding(std::string_view name, std::string_view text) {
  (void)!::write(STDERR_FILENO, text.data(), text.size());
  const char* folder = std::getenv("ZQXFUZZ_FINDINGS");
  if (folder == nullptr || *folder == '\0') return;
  // The process number keeps parallel fuzz processes apart. A second finding of the same name in
  // one process replaces the first.
  const std::string path = std::string(folder) + "/" + std::string(name) + "-" + std::to_string(::getpid()) + ".txt";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  (void)!::write(fd, text.data(), text.size());
  (void)::close(fd);
}

std::string scratchPath(std::string_view name) {
  return scratchDirectory() + "/" + std::string(name);
}

std::string writeScratchFile(std::string_view name, const std::uint8_t* data, std::size_t size) {
  const std::string path = scratchPath(name);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail(path.c_str());
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = write(fd, data + written, size - written);
    if (n <= 0) fail("write");
    written += static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write as late as close, so its result is checked too.
  if (close(fd) != 0) fail("close");
  return path;
}

}  // namespace zqxfuzz
