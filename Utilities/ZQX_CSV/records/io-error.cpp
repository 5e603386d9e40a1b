// SPDX-License-Identifier: MIT
// The run-time error report and the orderly stop.
#include "records/io-error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/interruptions.h"
#include "records/run-time-messages.h"

namespace platform = zqx::platform;

namespace zqx2csv {

namespace {

constexpr int ErrorExitStatus = 255;
constexpr std::string_view RuntimeErrorHeader = "ZQX2CSV Runtime Error:";

RunEndHook runEndHook = nullptr;
BackgroundWorkStop backgroundWorkStop = nullptr;
OpenFilesCompletion openFilesCompletion = nullptr;
bool reporting = false;
ReportSink* reportSink = nullptr;

// The report is assembled in a fixed buffer: it must work when storage is gone.
class ReportText {
 public:
  void add(std::string_view text) {
    const std::size_t take = std::min(text.size(), sizeof buffer_ - size_);
    std::memcpy(buffer_ + size_, text.data(), take);
    size_ += take;
  }
  void addNumber(int value) {
    char digits[16];
    std::size_t count = 0;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
      digits[count++] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) add("-");
    while (count > 0) add(std::string_view(&digits[--count], 1));
  }
  std::string_view text() const { return {buffer_, size_}; }

 private:
  char buffer_[2048];
  std::size_t size_ = 0;
};

std::string_view operationName(IoOperation operation) {
  switch (operation) {
    case IoOperation::Read: return "READ";
    case IoOperation::Write: return "WRITE";
    case IoOperation::Open: return "OPEN";
  }
  return "READ";
}

[[noreturn]] void endRun(int exitStatus) {
  reporting = false;
  // No worker may run on while the process ends under it.
  if (backgroundWorkStop != nullptr) std::exchange(backgroundWorkStop, nullptr)();
  if (runEndHook != nullptr) runEndHook(exitStatus);
  std::exit(exitStatus);
}

// Every open file is completed first, quietly: the records written before
// the failure reach the disk wherever it has room.
void completeFilesForReport() {
  if (reporting) return;
  reporting = true;
  if (openFilesCompletion != nullptr) openFilesCompletion(false);
}

[[noreturn]] void report(std::string_view header, std::string_view message, bool withOperation,
                         IoOperation operation, int channel, int exitStatus = ErrorExitStatus) {
  completeFilesForReport();
  ReportText text;
  text.add("? ");
  text.add(header);
  text.add("\r\n? ");
  text.add(message);
  text.add("\r\n");
  if (withOperation) {
    text.add("? ");
    text.add(operationName(operation));
    text.add("(UNIT=");
    if (channel == InternalChannel) {
      text.add("INTERNAL");
    } else {
      text.addNumber(channel);
    }
    text.add(",...\n");
  }
  if (reportSink != nullptr) {
    reportSink->write(text.text());
  } else {
    writeToStandardError(text.text());
  }
  endRun(exitStatus);
}

bool isDirectory(const std::string& path) {
  platform::FileStatus status;
  return platform::pathStatus(path.c_str(), status) == 0 && status.kind == platform::FileKind::Directory;
}

bool isSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

bool isFifo(std::string_view path) {
  platform::FileStatus status;
  const std::string name(path);
  return platform::pathStatus(name.c_str(), status) == 0 && status.kind == platform::FileKind::Fifo;
}

// A missing file is told apart from a missing path by its parent directory.
bool parentDirectoryExists(std::string_view path) {
  while (path.size() > 1 && isSeparator(path.back())) path.remove_suffix(1);
  std::size_t slash = path.size();
  while (slash > 0 && !isSeparator(path[slash - 1])) --slash;
  if (slash == 0) return true;  // the working directory
  --slash;
  if (slash == 0) return true;  // the root
#ifdef _WIN32
  if (slash == 2 && path[1] == ':') return true;  // the root of a drive
#endif
  return isDirectory(std::string(path.substr(0, slash)));
}

}  // namespace

std::string systemErrorText(int errorNumber, std::string_view path) {
  switch (platform::errorKind(errorNumber)) {
    case platform::ErrorKind::NotFound:
      return parentDirectoryExists(path) ? "The system cannot find the file specified."
                                         : "The system cannot find the path specified.";
    case platform::ErrorKind::PathNotFound:
      return "The system cannot find the path specified.";
    case platform::ErrorKind::AccessDenied:
      return "Access Denied.";
    case platform::ErrorKind::InUse:
      return "The process cannot access the file because it is being used by another process.";
    case platform::ErrorKind::NoReader:
      if (isFifo(path)) return "No process is reading the pipe.";
      break;
    case platform::ErrorKind::DiskFull:
      return "There is not enough space on the disk.";
    case platform::ErrorKind::Other:
      break;
  }
  return platform::errorText(errorNumber);
}

void raiseRuntimeError(std::string_view message, IoOperation operation, int channel) {
  report(RuntimeErrorHeader, message, true, operation, channel);
}

void raiseSystemError(int errorNumber, std::string_view path, IoOperation operation, int channel) {
  if (errorNumber == EINTR && platform::interruption() != 0) raiseInterruption(operation, channel);
  // The text is taken before the channels close, while the path still means
  // what it meant when the call failed.
  std::string text;
  try {
    text = systemErrorText(errorNumber, path);
  } catch (...) {
    text.clear();
  }
  report("System Error:", text, true, operation, channel);
}

void raiseInterruption(IoOperation operation, int channel) {
  platform::answerInterruption();
  report(RuntimeErrorHeader, message::RunInterrupted, true, operation, channel, platform::interruptedExitStatus());
}

void raiseTableAllocationError() {
  report(RuntimeErrorHeader, message::TableAllocationFailed, false, IoOperation::Read, 0);
}

void stopRun(int exitStatus) {
  if (openFilesCompletion != nullptr) openFilesCompletion(true);
  endRun(exitStatus);
}

void setRunEndHook(RunEndHook hook) { runEndHook = hook; }

void setBackgroundWorkStop(BackgroundWorkStop stop) { backgroundWorkStop = stop; }

void setReportSink(ReportSink* sink) { reportSink = sink; }

void writeToStandardError(std::string_view text) {
  // Standard error is unbuffered: one raw write, resumed after short writes.
  (void)platform::writeToStandardError(text);
}

void setOpenFilesCompletion(OpenFilesCompletion completion) { openFilesCompletion = completion; }

}  // namespace zqx2csv
