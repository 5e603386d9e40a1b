// Channels: the numbered connections of the run to the console and to files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zqx2csv {

inline constexpr int ConsoleInputChannel = 5;
inline constexpr int ConsoleOutputChannel = 6;

enum class OpenStatus { Old, New, Unknown };

// Connects `channel` to the named file. The name is cut at its first NUL and
// stripped of leading and trailing blanks. Any failure ends the run through
// the error report (operation OPEN, the channel).
void openChannel(int channel, std::string_view fileName, OpenStatus status);

// As above, but a failure does not end the run: returns 0 on success and a
// nonzero code otherwise (the errno value, or a message number).
int openChannelWithStatus(int channel, std::string_view fileName, OpenStatus status);

// Writes one complete record to the channel followed by CR LF. Console output
// goes out at once; file output is collected in 8192-byte blocks.
void writeRecord(int channel, std::string_view record);

// Takes the next line of the channel (without its LF; every CR dropped, TABs
// expanded to the next multiple of 8). Returns nothing at end of input.
std::optional<std::string> takeLine(int channel);

// How many lines takeLine has given from the channel: the number of the line
// that the last read ended on, for messages that name it.
std::int64_t linesTakenFrom(int channel);

// Completes (writes pending blocks of) and closes every connected file channel.
// Errors met here are reported through the error report unless `quiet`.
void closeAllChannels(bool quiet);

// True when the channel is connected to a file (not the console).
bool isChannelConnected(int channel);

// The device and inode of the file connected to the channel, for the check that
// no file is both read as model output and written as an output file.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};
std::optional<int> channelConnectedTo(FileIdentity identity);

// The identity of a file that must never be written (the model output): any
// later opening of it ends with "File already connected to another unit".
void protectFile(FileIdentity identity);

// Tests only: disconnect everything without writing, and route the console
// channels to the given file descriptors.
void resetChannelsForTesting(int consoleInputFd = 0, int consoleOutputFd = 1);

}  // namespace zqx2csv
