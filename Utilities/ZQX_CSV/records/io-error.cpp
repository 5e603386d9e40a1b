// SPDX-License-Identifier: MIT
// The reports of failed record operations.
#include "records/io-error.h"

#include <cerrno>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/interruptions.h"
#include "records/run-time-messages.h"

namespace platform = zqx::platform;

namespace zqx2csv {

namespace {

// Turns a failed record operation into a report handed to the current RunEnd, after which control
// does not come back. The raise functions choose the header and message, and report() adds the
// operation's name and the channel's text. System errors first pass through systemErrorText, which
// may query the file system about the path to choose its wording. An interrupted call is diverted
// to the interruption report, which carries its own exit status.
std::string_view operationName(IoOperation operation) {
  switch (operation) {
    case IoOperation::Read: return "READ";
    case IoOperation::Write: return "WRITE";
    case IoOperation::Open: return "OPEN";
  }
  return "READ";
}

// The channel as the report's third line names it, in a buffer of the
// caller's: the report needs no storage.
class UnitText {
 public:
  explicit UnitText(int channel) {
    if (channel == InternalChannel) {
      text_ = "INTERNAL";
      return;
    }
    char* end = digits_ + sizeof digits_;
    char* at = end;
    // Negating after the conversion to unsigned keeps the most negative int defined: -2147483648
    // gives 2147483648, and with its sign takes 11 of the 16 bytes.
    unsigned magnitude = channel < 0 ? 0u - static_cast<unsigned>(channel) : static_cast<unsigned>(channel);
    // The body runs once even for channel 0, which gives "0" rather than an empty text.
    do {
      *--at = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude != 0);
    if (channel < 0) *--at = '-';
    text_ = std::string_view(at, static_cast<std::size_t>(end - at));
  }
  std::string_view text() const { return text_; }

 private:
  char digits_[16];
  // Views either a literal or this object's own digits_, so a copy would still point into the
  // original's buffer.
  std::string_view text_;
};

[[noreturn]] void report(std::string_view header, std::string_view message, IoOperation operation, int channel,
                         int exitStatus = ErrorExitStatus) {
  const UnitText unit(channel);
  RunEnd::current().report({header, message, operationName(operation), unit.text(), exitStatus});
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
  // A string_view need not end in a null character, so the path is copied before c_str() is taken.
  const std::string name(path);
  return platform::pathStatus(name.c_str(), status) == 0 && status.kind == platform::FileKind::Fifo;
}

// A missing file is told apart from a missing path by its parent directory.
bool parentDirectoryExists(std::string_view path) {
  while (path.size() > 1 && isSeparator(path.back())) path.remove_suffix(1);
  // For "out/run.csv" the scan stops at 4, just past the separator; the decrement gives 3 and the
  // parent is "out".
  std::size_t slash = path.size();
  while (slash > 0 && !isSeparator(path[slash - 1])) --slash;
  if (slash == 0) return true;  // the working directory
  --slash;
  if (slash == 0) return true;  // the root
#ifdef _WIN32
  // For "C:\a.csv" slash is 2 here; the remaining "C:" would mean the drive's current directory,
  // not its root.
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
      // For anything but a FIFO the platform's own text is used.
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
  report(RuntimeErrorHeader, message, operation, channel);
}

void raiseSystemError(int errorNumber, std::string_view path, IoOperation operation, int channel) {
  // EINTR with no interruption pending is reported as an ordinary system error.
  if (errorNumber == EINTR && platform::interruption() != 0) raiseInterruption(operation, channel);
  // The text is taken before the channels close, while the path still means
  // what it meant when the call failed.
  std::string text;
  // Building the text allocates and can throw; the failure is then still reported, with an empty
  // message.
  try {
    text = systemErrorText(errorNumber, path);
  } catch (...) {
    text.clear();
  }
  report(SystemErrorHeader, text, operation, channel);
}

void raiseInterruption(IoOperation operation, int channel) {
  platform::answerInterruption();
  report(RuntimeErrorHeader, message::RunInterrupted, operation, channel, platform::interruptedExitStatus());
}

}  // namespace zqx2csv
