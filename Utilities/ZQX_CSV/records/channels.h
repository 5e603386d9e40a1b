// SPDX-License-Identifier: MIT
// Channels: the numbered connections of the run to the console and to files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "records/channel-units.h"
#include "run/run-end.h"

namespace zqx2csv {


enum class OpenStatus { Old, New, Unknown };

// Connects `channel` to the named file. The name is cut at its first NUL and
// stripped of leading and trailing blanks. A regular file opened for output
// is locked (exclusive, not waiting) until it is closed: one that another
// process holds is refused, untouched. A FIFO is opened for writing only and
// refused when nothing reads it. Any failure ends the run through the error
// report (operation OPEN, the channel).
void openChannel(int channel, std::string_view fileName, OpenStatus status);

// Tries whether the existing file `fileName` could be opened on `channel` for
// writing, and changes nothing: when it could not (read-only, or held by
// another process), the run ends with the report its opening would give.
// Nothing is tried when the file is missing, or is already one of the run's
// open files.
void tryOutputOpening(int channel, std::string_view fileName);

// What a channel is opened for. A channel used only for input that names a
// FIFO or a device is opened for reading only, so that its end of input comes.
enum class ChannelUse { InputAndOutput, Input };

// What an open that does not end the run came to.
enum class ChannelOpenResult {
  Opened,
  RefusedBySystem,  // the operating system refused it: see systemError
  BadFileSpecification,
  NewForExistingFile,
  AlreadyConnected,
  BufferAllocationFailed,
};

struct ChannelOpenStatus {
  ChannelOpenResult result = ChannelOpenResult::Opened;
  int systemError = 0;  // the error number when RefusedBySystem, else 0
  bool opened() const { return result == ChannelOpenResult::Opened; }
};

// As openChannel, but a failure does not end the run: it is returned.
[[nodiscard]] ChannelOpenStatus openChannelWithStatus(int channel, std::string_view fileName, OpenStatus status,
                                                      ChannelUse use = ChannelUse::InputAndOutput);

// The sentence for a failed open, as the report would give it: the run-time
// message, or the system's text for its error on the file `path`. Empty for
// an open that succeeded.
std::string channelOpenStatusText(const ChannelOpenStatus& status, std::string_view path);

// The size of the blocks in which file output is collected and written: a
// write call for every 64 KiB, not for every 8 KiB, costs the kernel less per
// byte, and a run holds one block per open file.
inline constexpr std::size_t FileBlockBytes = 65536;

// Starts a worker thread (the run's startWorker).
using WorkerStart = std::function<std::thread(std::function<void()>)>;

// From now on, the earlier content of a replaced file is cut by a worker
// soon after the file's first block is written, not by the write itself:
// the writes go on meanwhile, each waiting only while its file is being cut,
// and the cut falls at the end of what has been written by then. Every cut
// is made before any file is completed (at the end of the run or at a
// failure) and before a write that finds the disk full gives up, so that the
// files then hold what cutting at the first block gives. The worker starts
// with the first cut handed over; without a thread to be had, the writes cut
// as before. closeAllChannels ends the worker.
void cutReplacedFilesOnWorker(const WorkerStart& start);

// Writes one complete record to the channel followed by CR LF. Console output
// goes out at once; file output is collected in blocks of FileBlockBytes.
void writeRecord(int channel, std::string_view record);

// A record built in place on a file channel: beginFileRecord gives room for
// `capacity` characters (in the pending block when it has room for them and
// CR LF, otherwise in the channel's record buffer), endFileRecord takes the
// count actually written and completes the record exactly as writeRecord
// would. beginFileRecord returns null when the channel is not a connected
// file (the caller then writes through writeRecord, which reports it); it
// ends the run as writeRecord does when the file may not be written.
char* beginFileRecord(int channel, std::size_t capacity);
void endFileRecord(int channel, std::size_t length);

// A channel held for a phase of writing: looked up once, then every record is
// built in place through it (beginRecord and endRecord as beginFileRecord and
// endFileRecord). Valid while the channel stays connected.
class RecordChannel {
 public:
  explicit RecordChannel(int number);
  int number() const { return number_; }
  char* beginRecord(std::size_t capacity);
  void endRecord(std::size_t length);
  // True when the channel is a connected file.
  bool isFile() const;
  // A record formatted beforehand, its CR LF included, written as
  // beginRecord and endRecord would write it (same checks, same blocks).
  void putFormattedRecord(std::string_view recordWithLineEnd);

  // For a writer that builds the file's blocks itself (FileBlockRing): the
  // bytes of the pending block (fewer than FileBlockBytes) are moved to
  // `into`, with the ends of the records in them; the block is then empty.
  // False, with nothing moved, when the channel is not a file open for writing.
  bool takePendingBlock(char* into, std::size_t& bytes, std::vector<std::size_t>& recordEnds);
  // A whole block of the file's next bytes, its records ending at
  // `recordEnds` (offsets past their CR LF), written as a block filled record
  // by record is written (the same call, checks and cut-back at a failure).
  // The pending block must be empty.
  void writeWholeBlock(const char* block, std::span<const std::size_t> recordEnds);
  // Bytes (fewer than FileBlockBytes) put back as the pending block, as
  // takePendingBlock took them. The pending block must be empty.
  void putPendingBlock(std::string_view bytes, std::span<const std::size_t> recordEnds);
  // Ends the run, as the next record's writing would, when it was interrupted.
  void stopIfInterrupted() const;

 private:
  int number_;
  void* channel_;  // the channel's entry in the table; null when not connected
};

// The storage that long records written to the channel keep between writes,
// owned by the channel table for the whole run.
struct RecordStorage;
RecordStorage* recordStorageOf(int channel);

// Takes the next line of the channel (without its LF; every CR dropped, TABs
// expanded to the next multiple of 8), however long. Returns nothing at end
// of input.
std::optional<std::string> takeLine(int channel);

// The most characters of a line that the record reads hold at once.
inline constexpr std::size_t KeptLineLength = 65536;

struct KeptLine {
  std::string text;
  bool cut = false;  // the line has more than `text`
};

// As takeLine, holding the first `keep` characters; the rest of the line is
// passed over without being held.
std::optional<KeptLine> takeLineStart(int channel, std::size_t keep);

// The next piece of at most `most` characters (a TAB's blanks are kept whole):
// when `cut`, the line goes on and the next call gives its next piece, from
// the same column.
std::optional<KeptLine> takeLinePiece(int channel, std::size_t most);

// Passes over the next line without holding any of it (a comment, however
// long). False at end of input.
bool skipLine(int channel);

// How many lines takeLine has given from the channel: the number of the line
// that the last read ended on, for messages that name it.
std::int64_t linesTakenFrom(int channel);

// A writer whose records wait outside the channels' blocks (FileBlockRing)
// puts them back through `source`, which closeAllChannels calls (once) before
// it completes any file. Null: none.
void setPendingRecordsSource(std::function<void()> source);

// Completes (writes pending blocks of) and closes every connected file channel.
// Errors met here are reported through the error report unless `quiet`.
void closeAllChannels(bool quiet);

// The channel table's files as the run's end completes them (see OpenFiles):
// every connected file channel is completed and closed.
OpenFiles& channelFiles();

// Marks the file connected to the channel as unfinished (`removed`) or
// finished. An unfinished file is removed when it is closed, after it has been
// completed: a run that ends before its writer finishes it leaves none.
void removeUnlessFinished(int channel, bool removed);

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
