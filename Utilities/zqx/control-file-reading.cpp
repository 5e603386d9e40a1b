// SPDX-License-Identifier: MIT
// Reading a control file with the program's reader, its failure returned.
#include "control-file-reading.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "command-line.h"
#include "config/control-file-format.h"
#include "records/channels.h"
#include "platform/utf8-names.h"
#include "records/run-time-messages.h"

namespace zqxtool {

namespace {

namespace fs = std::filesystem;

// Line `number` (from 1) of the text, without its line end; nothing past the end.
std::optional<std::string> lineOf(const std::string& text, std::int64_t number) {
  // Each pass moves start just past the next line feed: for "a\nb\nc" and number 3 it goes 0, 2,
  // 4. A number below 2 skips the loop and gives the first line.
  std::size_t start = 0;
  for (std::int64_t line = 1; line < number; ++line) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) return std::nullopt;
    start = end + 1;
  }
  if (start >= text.size()) return std::nullopt;
  // Without another line feed, find returns npos; the count is then still larger than what
  // remains, and substr stops at the end of the text.
  std::string line = text.substr(start, text.find('\n', start) - start);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

ControlFileProblem explainReadFailure(const std::string& message, const zqx2csv::ControlFileLines& lines,
                           const std::string& content) {
  const std::string reading(lines.reading);
  if (message == zqx2csv::message::PastEndOfFile) {
    // Reported at the last line read itself, and without a quote, since no line follows it.
    return {lines.lastLine, "the file ends here, while " + reading +
                                " is still to be read: a line is missing, or a count above asks for more lines "
                                "than follow it"};
  }
  ControlFileProblem problem{lines.lastLine + 1, message + " (while reading " + reading + ")"};
  if (message == zqx2csv::message::IllegalNumericCharacter) problem.text = "text where a number belongs: " + reading;
  // Appended last, because the assignment above replaces the whole text. The content may be cut at
  // a limit, so a line beyond it goes unquoted and the problem still stands.
  if (const auto line = lineOf(content, problem.line)) problem.text += ": \"" + *line + "\"";
  return problem;
}

}  // namespace

std::optional<ControlFileProblem> readControlFileAsTheProgramDoes(const std::string& path, const std::string& content,
                                                                  zqx2csv::RunConfig& config,
                                                                  zqx2csv::ControlFileLines& lines) {
  if (const auto opened = zqx2csv::openChannelWithStatus(zqx2csv::ControlFileChannel, path, zqx2csv::OpenStatus::Old,
                                                         zqx2csv::ChannelUse::Input);
      !opened.opened()) {
    throw CommandError("cannot open " + path + ": " + zqx2csv::channelOpenStatusText(opened, path));
  }
  // The reader takes no path and depends on the channel opened above. The lines it fills in before
  // failing are what places the problem.
  if (const zqx2csv::ControlFileReading reading = zqx2csv::tryReadControlFile(config, &lines); !reading.read)
    return explainReadFailure(reading.failure, lines, content);
  return std::nullopt;
}

// The first `limit` bytes of a regular file (nothing for other kinds of file).
std::string leadingBytes(const std::string& path, std::size_t limit) {
  std::error_code error;
  // The error code keeps a missing file from throwing here, so the open can report it. A FIFO must
  // not be read here either, as its bytes would be gone for the reader.
  if (!fs::is_regular_file(zqx::platform::pathFromUtf8(path), error)) return {};
  std::ifstream in(zqx::platform::pathFromUtf8(path), std::ios::binary);
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  // Cuts the buffer to the bytes actually read; a file that did not open gives an empty string.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace zqxtool
