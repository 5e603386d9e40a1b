// SPDX-License-Identifier: MIT
// The channel table: console input and output, and files connected by name.
// Console records go out one write per record; file output is collected in
// blocks of FileBlockBytes. Input is read in large chunks and split into lines here.
#include "records/channels.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "records/io-error.h"
#include "records/layout-executor.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/interruptions.h"
#include "platform/shared-files.h"
#include "platform/system-calls.h"
#include "platform/utf8-names.h"
#include "records/run-time-messages.h"
#include "records/text-encoding.h"
#include "zqxread/field-text.h"

namespace platform = zqx::platform;

namespace zqx2csv {

namespace {

constexpr std::size_t BlockSize = FileBlockBytes;
// The room a long record is first built in: enough for every CSV record.
constexpr std::size_t RecordBufferBytes = 8192;
constexpr std::size_t InputChunkSize = 65536;

using message::AlreadyConnected;
using message::BadFileSpecification;
using message::BufferAllocationFailed;
using message::NewForExistingFile;
using message::NotConnected;
using message::NotOpenForRead;
using message::NotOpenForWrite;
using message::RecordTooLong;

struct InputBuffer {
  std::vector<char> data;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The cut of a replaced file's earlier content, handed to the cutting worker
// once the file's first block is written. Its lock is held by whoever makes
// the cut while making it, and by the writer around each write to the file
// until the cut is made: the cut then falls at the end of what was written.
struct HandedCut {
  std::mutex lock;
  int fd = -1;
  bool pending = true;  // under the lock
  int error = 0;        // the cut's failure, reported at the file's next write or its close
};

// Cuts the file at its current position, once; under the cut's lock.
void makeCut(HandedCut& cut) {
  if (!cut.pending) return;
  platform::FileOffset end = 0;
  cut.error = platform::currentOffset(cut.fd, end);
  if (cut.error == 0) cut.error = platform::truncateFile(cut.fd, end);
  cut.pending = false;
}

// The worker that makes the handed cuts, in the order they were handed.
class CutWorker {
 public:
  CutWorker() = default;
  CutWorker(const CutWorker&) = delete;
  CutWorker& operator=(const CutWorker&) = delete;
  ~CutWorker() { finish(); }

  bool running() const { return thread_.joinable(); }

  // The worker is started at the first cut handed over, not before: a run
  // with nothing to cut has no thread (nor its stack) for it.
  void allow(const WorkerStart& startThread) {
    try {
      start_ = startThread;
    } catch (const std::bad_alloc&) {
      // The writes cut their files themselves.
    }
  }

  // Hands over a cut; false when it cannot be queued (the writer cuts then).
  bool hand(const std::shared_ptr<HandedCut>& cut) {
    if (!running() && start_) {
      try {
        thread_ = std::exchange(start_, nullptr)([this] { loop(); });
      } catch (const std::exception&) {
        // No thread to be had: the writes cut their files themselves.
      }
    }
    if (!running()) return false;
    {
      const std::lock_guard hold(lock_);
      try {
        queue_.push_back(cut);
      } catch (const std::bad_alloc&) {
        return false;
      }
    }
    changed_.notify_all();
    return true;
  }

  // How many cuts the worker has made so far.
  std::uint64_t cutsMade() {
    const std::lock_guard hold(lock_);
    return cutsMade_;
  }

  // Waits until every cut handed so far is made; true when the worker made
  // any since it had made `madeBefore`. The caller holds no cut's lock.
  bool makeAll(std::uint64_t madeBefore) {
    std::unique_lock hold(lock_);
    changed_.wait(hold, [this] { return queue_.empty() && !cutting_; });
    return cutsMade_ != madeBefore;
  }

  // Makes every cut still queued, then ends the worker.
  void finish() noexcept {
    if (!running()) return;
    {
      const std::lock_guard hold(lock_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
    stopping_ = false;
  }

  // Forgets a worker allowed but never started.
  void disallow() noexcept { start_ = nullptr; }

 private:
  void loop() {
    std::unique_lock hold(lock_);
    for (;;) {
      changed_.wait(hold, [this] { return !queue_.empty() || stopping_; });
      if (queue_.empty()) return;
      const std::shared_ptr<HandedCut> cut = std::move(queue_.front());
      queue_.pop_front();
      cutting_ = true;
      hold.unlock();
      {
        const std::lock_guard cutHeld(cut->lock);
        makeCut(*cut);
      }
      hold.lock();
      cutting_ = false;
      ++cutsMade_;
      changed_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<HandedCut>> queue_;
  bool cutting_ = false;
  bool stopping_ = false;
  std::uint64_t cutsMade_ = 0;
  WorkerStart start_;  // how the worker is started, until it is
  std::thread thread_;
};

CutWorker& cutWorker() {
  static CutWorker worker;
  return worker;
}

struct Channel {
  enum class Kind { ConsoleInput, ConsoleOutput, File };
  Kind kind = Kind::File;
  int fd = -1;
  std::string name;
  FileIdentity identity;
  bool writable = true;
  // An existing file with content: it is cut to what the run wrote once the
  // first block has gone out, so that it ends up holding only the new records.
  bool cutPending = false;
  bool blockAttempted = false;
  // That cut, once handed to the cutting worker and until the writer sees it made.
  std::shared_ptr<HandedCut> handedCut;
  // A regular file: after a write that fails part-way it is cut back to its
  // last whole record.
  bool regular = false;
  // The pending output: BlockSize bytes, of which the first blockUsed hold
  // records not yet written.
  std::unique_ptr<char[]> block;
  std::size_t blockUsed = 0;
  // Where the records completed in the pending block end (past their CR LF),
  // in order; their room is kept from block to block.
  std::vector<std::size_t> recordEnds;
  // Bytes written to the file after its last whole record, before the pending block.
  std::uint64_t writtenPastRecordEnd = 0;
  // A record too long for the room left in the block is built here first
  // (RecordBufferBytes from the start, so that no CSV record has to grow it).
  std::vector<char> recordBuffer;
  bool recordInBlock = false;  // where the record begun by beginFileRecord lies
  InputBuffer input;
  // A file's first bytes say its encoding: a UTF-8 byte-order mark is
  // skipped, and UTF-16 text is read through `utf16` from `rawInput`.
  bool inputStarted = false;
  std::unique_ptr<Utf16ToUtf8> utf16;
  std::vector<char> rawInput;
  std::int64_t linesTaken = 0;
  // A line taken in pieces: the next piece continues it at this column.
  bool withinLine = false;
  std::size_t lineColumn = 0;
  // A file that is not finished until its writer says so: removed when the
  // run ends before that, so that no half-written file is taken for whole.
  bool removedUnlessFinished = false;
};

struct ChannelTable {
  std::map<int, Channel> channels;
  std::function<void()> pendingRecordsSource;
  std::vector<FileIdentity> protectedFiles;
  std::string consoleRecord;
  std::vector<std::string> unfinishedFiles;  // closed, to be removed
  std::map<int, RecordStorage> recordStorage;  // by channel number, kept across reconnections
};

Channel consoleChannel(Channel::Kind kind, int fd) {
  Channel channel;
  channel.kind = kind;
  channel.fd = fd;
  return channel;
}

ChannelTable& table() {
  static ChannelTable instance = [] {
    // A console or file that is a closed pipe gives a write error (reported
    // like a full disk) instead of ending the process silently.
    platform::prepareStandardStreams();
    ChannelTable initial;
    initial.channels.emplace(ConsoleInputChannel, consoleChannel(Channel::Kind::ConsoleInput, 0));
    initial.channels.emplace(ConsoleOutputChannel, consoleChannel(Channel::Kind::ConsoleOutput, 1));
    return initial;
  }();
  return instance;
}

Channel* findChannel(int number) {
  auto& channels = table().channels;
  const auto found = channels.find(number);
  return found == channels.end() ? nullptr : &found->second;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

// After a block's write failed with `written` of its bytes on the file: the
// file is cut back to the end of its last whole record (in this block or an
// earlier one), so that it never ends inside a record; the old content of a
// replaced file goes with the cut. Nothing more is written to the file.
void cutBackToWholeRecords(Channel& channel, std::size_t written) {
  if (!channel.regular) return;
  std::size_t kept = 0;
  bool endInBlock = false;
  for (auto end = channel.recordEnds.rbegin(); end != channel.recordEnds.rend(); ++end) {
    if (*end <= written) {
      kept = *end;
      endInBlock = true;
      break;
    }
  }
  platform::FileOffset position = 0;
  if (platform::currentOffset(channel.fd, position) != 0) return;
  const platform::FileOffset blockStart = position - static_cast<platform::FileOffset>(written);
  const platform::FileOffset cut = endInBlock ? blockStart + static_cast<platform::FileOffset>(kept)
                                        : blockStart - static_cast<platform::FileOffset>(channel.writtenPastRecordEnd);
  if (cut < 0 || platform::truncateFile(channel.fd, cut) != 0) return;
  (void)platform::seekTo(channel.fd, cut);
  channel.cutPending = false;
  if (channel.handedCut) channel.handedCut->pending = false;  // its lock is held by the failing write
  channel.writtenPastRecordEnd = 0;
}

// Hands the cut of the channel's earlier content to the cutting worker; false
// when the writer is to make it.
bool handCut(Channel& channel) {
  try {
    auto cut = std::make_shared<HandedCut>();
    cut->fd = channel.fd;
    if (!cutWorker().hand(cut)) return false;
    channel.handedCut = std::move(cut);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// A full disk or quota: the room that the cuts not yet made would free.
bool isOutOfRoom(int error) {
#ifdef EDQUOT
  if (error == EDQUOT) return true;
#endif
  return error == ENOSPC;
}

// Writes the pending block, whose bytes are at `data` (the channel's block,
// or a whole block built outside it). The block is emptied whatever happens,
// so that a failed block is never written twice. Returns 0 or the error number.
int writeBlock(Channel& channel, const char* data) {
  if (channel.blockUsed == 0) return 0;
  channel.blockAttempted = true;
  // Until the worker has cut the file, each write holds the cut's lock.
  std::unique_lock<std::mutex> cutHeld;
  if (channel.handedCut) {
    cutHeld = std::unique_lock(channel.handedCut->lock);
    if (!channel.handedCut->pending) {
      const int cutError = channel.handedCut->error;
      cutHeld = {};
      channel.handedCut.reset();
      if (cutError != 0) {
        channel.recordEnds.clear();
        channel.blockUsed = 0;
        return cutError;
      }
    }
  }
  const std::string_view bytes(data, channel.blockUsed);
  const std::uint64_t cutsBefore = cutWorker().running() ? cutWorker().cutsMade() : 0;
  std::size_t written = 0;
  int error = platform::writeAll(channel.fd, bytes, written);
  if (isOutOfRoom(error) && cutWorker().running()) {
    // One thread would have cut every replaced file by now: once the cuts
    // still waiting have freed their room, the rest of the block is tried
    // again, when any cut was made meanwhile.
    cutHeld = {};
    if (cutWorker().makeAll(cutsBefore)) {
      std::size_t more = 0;
      error = platform::writeAll(channel.fd, bytes.substr(written), more);
      written += more;
    }
  }
  if (error != 0) cutBackToWholeRecords(channel, written);
  if (error == 0) {
    channel.writtenPastRecordEnd = channel.recordEnds.empty() ? channel.writtenPastRecordEnd + channel.blockUsed
                                                              : channel.blockUsed - channel.recordEnds.back();
  }
  channel.recordEnds.clear();
  channel.blockUsed = 0;
  if (error != 0) return error;
  if (channel.cutPending) {
    if (handCut(channel)) {
      channel.cutPending = false;
      return 0;
    }
    platform::FileOffset end = 0;
    if (const int offsetError = platform::currentOffset(channel.fd, end); offsetError != 0) return offsetError;
    if (const int cutError = platform::truncateFile(channel.fd, end); cutError != 0) return cutError;
    channel.cutPending = false;
  }
  return 0;
}

int writeBlock(Channel& channel) { return writeBlock(channel, channel.block.get()); }

// The channel's handed cut made, by the worker or now, before its file is
// closed; the cut's error, or 0.
int settleHandedCut(Channel& channel) {
  if (!channel.handedCut) return 0;
  int error = 0;
  {
    const std::lock_guard hold(channel.handedCut->lock);
    makeCut(*channel.handedCut);
    error = channel.handedCut->error;
  }
  channel.handedCut.reset();
  return error;
}

// Writes what is pending and closes the file (a file never finished is noted
// for removal). Returns the first error met.
int completeAndClose(Channel& channel) {
  int error = writeBlock(channel);
  if (const int cutError = settleHandedCut(channel); error == 0) error = cutError;
  if (error == 0 && channel.cutPending && channel.blockAttempted) {
    // The first block failed part-way: still drop the old content behind it.
    platform::FileOffset end = 0;
    if (platform::currentOffset(channel.fd, end) == 0) (void)platform::truncateFile(channel.fd, end);
  }
  const int closeError = platform::closeFile(channel.fd);
  channel.fd = -1;
  if (channel.removedUnlessFinished) {
    // Removed once every file is closed; what it held is of no use.
    channel.removedUnlessFinished = false;
    try {
      table().unfinishedFiles.push_back(channel.name);
    } catch (const std::bad_alloc&) {
      (void)platform::removeFile(platform::pathFromUtf8(channel.name));
    }
    return 0;
  }
  return error != 0 ? error : closeError;
}

[[noreturn]] void raiseAllocationFailure(IoOperation operation, int number) {
  raiseRuntimeError(BufferAllocationFailed, operation, number);
}

// A record completed at the block's current end.
void noteRecordEnd(int number, Channel& channel) {
  try {
    channel.recordEnds.push_back(channel.blockUsed);
  } catch (const std::bad_alloc&) {
    raiseAllocationFailure(IoOperation::Write, number);
  }
}

// Appends bytes to the block, writing each block that fills; `endsRecord`:
// the bytes complete a record.
void appendToBlock(int number, Channel& channel, std::string_view bytes, bool endsRecord = false) {
  while (!bytes.empty()) {
    const std::size_t take = std::min(BlockSize - channel.blockUsed, bytes.size());
    std::memcpy(channel.block.get() + channel.blockUsed, bytes.data(), take);
    channel.blockUsed += take;
    bytes.remove_prefix(take);
    if (bytes.empty() && endsRecord) noteRecordEnd(number, channel);
    if (channel.blockUsed == BlockSize) {
      if (const int error = writeBlock(channel); error != 0)
        raiseSystemError(error, channel.name, IoOperation::Write, number);
    }
  }
}

// Before writing to a file that has been read: the next record goes where
// reading stopped, not where the read-ahead left the file position.
void dropReadAhead(int number, Channel& channel) {
  InputBuffer& input = channel.input;
  if (input.begin == input.end) return;
  // Read as UTF-16, the buffer's bytes are not the file's: such a file is only read.
  if (channel.utf16) raiseRuntimeError(NotOpenForWrite, IoOperation::Write, number);
  platform::FileOffset position = 0;
  int error = platform::currentOffset(channel.fd, position);
  const auto unread = static_cast<platform::FileOffset>(input.end - input.begin);
  if (error == 0) error = platform::seekTo(channel.fd, position - unread);
  input.begin = input.end = 0;
  if (error != 0) raiseSystemError(error, channel.name, IoOperation::Write, number);
}

// A line as it is taken: its first `keep` characters are held, the rest only
// counted (the column places the next TAB stop).
struct LinePiece {
  std::string* text;        // null: nothing held
  std::size_t keep;
  bool stopWhenFull = false;  // leave the rest of the line for the next piece
  std::size_t column = 0;   // characters of the line so far
  bool cut = false;         // characters beyond `keep` were dropped, or are left

  // Takes the bytes of the line, all of them unless the piece is full first;
  // returns how many it took.
  std::size_t add(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      const char c = bytes[i];
      if (stopWhenFull && text->size() >= keep) {
        cut = true;
        return i;
      }
      if (c == '\r') continue;
      const std::size_t width = c == '\t' ? 8 - column % 8 : 1;
      if (text != nullptr) {
        const std::size_t room = keep - text->size();
        const std::size_t held = stopWhenFull ? width : (width < room ? width : room);
        if (c == '\t') {
          text->append(held, ' ');
        } else if (held == 1) {
          text->push_back(c);
        }
        if (held < width && !stopWhenFull) cut = true;
      }
      column += width;
    }
    return count;
  }
};

ChannelOpenStatus refuse(ChannelOpenResult result) { return {result, 0}; }

ChannelOpenStatus refuseBySystem(int error) { return {ChannelOpenResult::RefusedBySystem, error}; }

// An interrupted run stops before its next record, read or opening: the
// records already formatted are completed by the report.
void stopIfInterrupted(IoOperation operation, int number) {
  if (platform::interruption() != 0) raiseInterruption(operation, number);
}

ChannelOpenStatus connect(int number, std::string_view fileName, OpenStatus status, ChannelUse use) {
  stopIfInterrupted(IoOperation::Open, number);
  const std::string_view name = zqx::nameInField(fileName);
  if (name.empty()) return refuse(ChannelOpenResult::BadFileSpecification);

  if (Channel* current = findChannel(number)) {
    if (current->kind == Channel::Kind::File && current->name == name) return {};
    if (current->kind == Channel::Kind::File) {
      const std::string oldName = current->name;
      const int error = completeAndClose(*current);
      table().channels.erase(number);
      if (error != 0) raiseSystemError(error, oldName, IoOperation::Write, number);
    } else {
      table().channels.erase(number);
    }
  }

  const std::string path(name);
  unsigned flags = platform::OpenReadWrite;
  if (status == OpenStatus::New) flags |= platform::OpenCreate | platform::OpenExclusive;
  if (status == OpenStatus::Unknown) flags |= platform::OpenCreate;

  Channel channel;
  channel.kind = Channel::Kind::File;
  channel.name = path;
  // Input from a FIFO or a device: opened for reading only, so that its end
  // of input arrives when its writer closes (a reader that also writes to a
  // FIFO would wait for itself for ever).
  if (platform::FileStatus existing;
      use == ChannelUse::Input && platform::pathStatus(path.c_str(), existing) == 0 &&
      (existing.kind == platform::FileKind::Fifo || existing.kind == platform::FileKind::Other)) {
    flags = platform::OpenReadOnly;
    channel.writable = false;
  }
  // Output to a FIFO: opened for writing only, so that it needs a reader (a
  // writer that also reads would never see one leave, and lose what it wrote).
  bool fifoOutput = false;
  if (platform::FileStatus existing; use == ChannelUse::InputAndOutput &&
                                     platform::pathStatus(path.c_str(), existing) == 0 &&
                                     existing.kind == platform::FileKind::Fifo) {
    fifoOutput = true;
  }
  int fd = -1;
  if (fifoOutput) {
    if (const int error = platform::openFifoForWriting(path.c_str(), fd); error != 0) return refuseBySystem(error);
  } else if (int error = platform::openFile(path.c_str(), flags, fd); error != 0) {
    if (status == OpenStatus::New && error == EEXIST) return refuse(ChannelOpenResult::NewForExistingFile);
    platform::FileStatus existing;
    if (status == OpenStatus::New || use != ChannelUse::Input || platform::pathStatus(path.c_str(), existing) != 0) {
      return refuseBySystem(error);
    }
    // A file that is only read and may not be written (a read-only control
    // file) is still there to be read. An output never is: opened for
    // reading, it would fail at its first record, after the files before it
    // had been replaced.
    error = platform::openFile(path.c_str(), platform::OpenReadOnly, fd);
    if (error != 0) return refuseBySystem(error);
    channel.writable = false;
  }
  channel.fd = fd;

  platform::FileStatus opened;
  if (const int error = platform::fileStatus(fd, opened); error != 0) {
    (void)platform::closeFile(fd);
    return refuseBySystem(error);
  }
  if (opened.kind == platform::FileKind::Directory) {
    (void)platform::closeFile(fd);
    return refuseBySystem(EISDIR);
  }
  channel.identity = {opened.device, opened.inode};
  const auto& protectedFiles = table().protectedFiles;
  const bool isProtected = std::any_of(protectedFiles.begin(), protectedFiles.end(),
                                       [&](const FileIdentity& p) { return sameFile(p, channel.identity); });
  if (isProtected || channelConnectedTo(channel.identity).has_value()) {
    (void)platform::closeFile(fd);
    return refuse(ChannelOpenResult::AlreadyConnected);
  }
  // An output file belongs to this run until it ends: another run that
  // writes it at the same time would tear the records of both.
  if (channel.writable && use == ChannelUse::InputAndOutput && opened.kind == platform::FileKind::Regular) {
    bool busy = false;
    if (const int error = platform::tryLock(fd, platform::LockKind::Exclusive, busy); error != 0 || busy) {
      (void)platform::closeFile(fd);
      return refuseBySystem(busy ? EBUSY : error);
    }
  }
  channel.regular = opened.kind == platform::FileKind::Regular;
  channel.cutPending = channel.writable && channel.regular && opened.size > 0;

  try {
    channel.block = std::make_unique_for_overwrite<char[]>(BlockSize);
    channel.recordBuffer.resize(RecordBufferBytes);
    channel.recordEnds.reserve(BlockSize / 64);
    table().channels.emplace(number, std::move(channel));
  } catch (const std::bad_alloc&) {
    (void)platform::closeFile(fd);
    return refuse(ChannelOpenResult::BufferAllocationFailed);
  }
  return {};
}

}  // namespace

namespace {

std::string_view runTimeMessageOf(ChannelOpenResult result) {
  switch (result) {
    case ChannelOpenResult::BadFileSpecification: return BadFileSpecification;
    case ChannelOpenResult::NewForExistingFile: return NewForExistingFile;
    case ChannelOpenResult::AlreadyConnected: return AlreadyConnected;
    case ChannelOpenResult::BufferAllocationFailed: return BufferAllocationFailed;
    case ChannelOpenResult::Opened:
    case ChannelOpenResult::RefusedBySystem: break;
  }
  return {};
}

}  // namespace

void tryOutputOpening(int channel, std::string_view fileName) {
  stopIfInterrupted(IoOperation::Open, channel);
  const std::string path(zqx::nameInField(fileName));
  platform::FileStatus existing;
  if (path.empty() || platform::pathStatus(path.c_str(), existing) != 0 || existing.kind != platform::FileKind::Regular) return;
  if (channelConnectedTo({existing.device, existing.inode}).has_value()) return;  // one of the run's own files
  int fd = -1;
  if (const int error = platform::openFile(path.c_str(), platform::OpenReadWrite, fd); error != 0) {
    if (error == ENOENT) return;  // gone meanwhile: its own opening creates it
    raiseSystemError(error, path, IoOperation::Open, channel);
  }
  bool busy = false;
  const int lockError = platform::tryLock(fd, platform::LockKind::Exclusive, busy);
  (void)platform::closeFile(fd);
  if (lockError != 0 || busy) raiseSystemError(busy ? EBUSY : lockError, path, IoOperation::Open, channel);
}

void openChannel(int channel, std::string_view fileName, OpenStatus status) {
  const ChannelOpenStatus outcome = connect(channel, fileName, status, ChannelUse::InputAndOutput);
  if (outcome.opened()) return;
  if (outcome.result == ChannelOpenResult::RefusedBySystem)
    raiseSystemError(outcome.systemError, zqx::nameInField(fileName), IoOperation::Open, channel);
  raiseRuntimeError(runTimeMessageOf(outcome.result), IoOperation::Open, channel);
}

ChannelOpenStatus openChannelWithStatus(int channel, std::string_view fileName, OpenStatus status, ChannelUse use) {
  return connect(channel, fileName, status, use);
}

std::string channelOpenStatusText(const ChannelOpenStatus& status, std::string_view path) {
  if (status.result == ChannelOpenResult::RefusedBySystem) return systemErrorText(status.systemError, path);
  return std::string(runTimeMessageOf(status.result));
}

void writeRecord(int number, std::string_view record) {
  stopIfInterrupted(IoOperation::Write, number);
  Channel* channel = findChannel(number);
  if (channel == nullptr) raiseRuntimeError(NotConnected, IoOperation::Write, number);
  if (record.size() > MaxRecordLength) raiseRuntimeError(RecordTooLong, IoOperation::Write, number);
  switch (channel->kind) {
    case Channel::Kind::ConsoleInput:
      raiseRuntimeError(NotOpenForWrite, IoOperation::Write, number);
    case Channel::Kind::ConsoleOutput: {
      // One write per record, so that a prompt is on the screen before the
      // read that follows it.
      std::string& bytes = table().consoleRecord;
      try {
        bytes.assign(record);
        bytes.append("\r\n");
      } catch (const std::bad_alloc&) {
        raiseAllocationFailure(IoOperation::Write, number);
      }
      std::size_t written = 0;
      if (const int error = platform::writeAll(channel->fd, bytes, written); error != 0)
        raiseSystemError(error, {}, IoOperation::Write, number);
      return;
    }
    case Channel::Kind::File:
      if (!channel->writable) raiseRuntimeError(NotOpenForWrite, IoOperation::Write, number);
      dropReadAhead(number, *channel);
      appendToBlock(number, *channel, record);
      appendToBlock(number, *channel, "\r\n", true);
      return;
  }
}

namespace {

char* beginRecordIn(Channel* channel, int number, std::size_t capacity) {
  stopIfInterrupted(IoOperation::Write, number);
  if (channel == nullptr || channel->kind != Channel::Kind::File) return nullptr;
  if (!channel->writable) raiseRuntimeError(NotOpenForWrite, IoOperation::Write, number);
  if (capacity > MaxRecordLength) raiseRuntimeError(RecordTooLong, IoOperation::Write, number);
  dropReadAhead(number, *channel);
  // The record and its CR LF fit in the block: built in place.
  channel->recordInBlock = BlockSize - channel->blockUsed >= capacity + 2;
  if (channel->recordInBlock) return channel->block.get() + channel->blockUsed;
  if (channel->recordBuffer.size() < capacity) {
    try {
      channel->recordBuffer.resize(capacity);
    } catch (const std::bad_alloc&) {
      raiseAllocationFailure(IoOperation::Write, number);
    }
  }
  return channel->recordBuffer.data();
}

void endRecordIn(Channel& channel, int number, std::size_t length) {
  if (channel.recordInBlock) {
    char* end = channel.block.get() + channel.blockUsed + length;
    end[0] = '\r';
    end[1] = '\n';
    channel.blockUsed += length + 2;
    noteRecordEnd(number, channel);
    if (channel.blockUsed == BlockSize) {
      if (const int error = writeBlock(channel); error != 0)
        raiseSystemError(error, channel.name, IoOperation::Write, number);
    }
    return;
  }
  appendToBlock(number, channel, std::string_view(channel.recordBuffer.data(), length));
  appendToBlock(number, channel, "\r\n", true);
}

}  // namespace

char* beginFileRecord(int number, std::size_t capacity) {
  return beginRecordIn(findChannel(number), number, capacity);
}

void endFileRecord(int number, std::size_t length) { endRecordIn(*findChannel(number), number, length); }

RecordChannel::RecordChannel(int number) : number_(number), channel_(findChannel(number)) {}

char* RecordChannel::beginRecord(std::size_t capacity) {
  return beginRecordIn(static_cast<Channel*>(channel_), number_, capacity);
}

void RecordChannel::endRecord(std::size_t length) {
  endRecordIn(*static_cast<Channel*>(channel_), number_, length);
}

bool RecordChannel::isFile() const {
  const auto* channel = static_cast<const Channel*>(channel_);
  return channel != nullptr && channel->kind == Channel::Kind::File;
}

void RecordChannel::putFormattedRecord(std::string_view recordWithLineEnd) {
  auto* channel = static_cast<Channel*>(channel_);
  const std::size_t length = recordWithLineEnd.size() - 2;
  if (beginRecordIn(channel, number_, length) == nullptr) raiseRuntimeError(NotConnected, IoOperation::Write, number_);
  appendToBlock(number_, *channel, recordWithLineEnd, true);
}

bool RecordChannel::takePendingBlock(char* into, std::size_t& bytes, std::vector<std::size_t>& recordEnds) {
  auto* channel = static_cast<Channel*>(channel_);
  if (channel == nullptr || channel->kind != Channel::Kind::File || !channel->writable) return false;
  if (channel->input.begin != channel->input.end) return false;  // read ahead: the usual writes set the position
  try {
    recordEnds.assign(channel->recordEnds.begin(), channel->recordEnds.end());
  } catch (const std::bad_alloc&) {
    return false;
  }
  bytes = channel->blockUsed;
  std::memcpy(into, channel->block.get(), bytes);
  channel->blockUsed = 0;
  channel->recordEnds.clear();
  return true;
}

void RecordChannel::writeWholeBlock(const char* block, std::span<const std::size_t> recordEnds) {
  auto& channel = *static_cast<Channel*>(channel_);
  try {
    channel.recordEnds.assign(recordEnds.begin(), recordEnds.end());
  } catch (const std::bad_alloc&) {
    raiseAllocationFailure(IoOperation::Write, number_);
  }
  channel.blockUsed = BlockSize;
  if (const int error = writeBlock(channel, block); error != 0)
    raiseSystemError(error, channel.name, IoOperation::Write, number_);
}

void RecordChannel::putPendingBlock(std::string_view bytes, std::span<const std::size_t> recordEnds) {
  auto& channel = *static_cast<Channel*>(channel_);
  std::memcpy(channel.block.get(), bytes.data(), bytes.size());
  channel.blockUsed = bytes.size();
  try {
    channel.recordEnds.assign(recordEnds.begin(), recordEnds.end());
  } catch (const std::bad_alloc&) {
    // Within the room reserved at the opening: not reached.
    channel.recordEnds.clear();
  }
}

void RecordChannel::stopIfInterrupted() const { zqx2csv::stopIfInterrupted(IoOperation::Write, number_); }

namespace {

// The next bytes of the channel's input, as UTF-8, into its buffer (begin 0,
// end the count); false at end of input.
bool refillInput(int number, Channel& channel) {
  InputBuffer& input = channel.input;
  input.begin = input.end = 0;
  for (;;) {
    char* target = channel.utf16 ? channel.rawInput.data() : input.data.data();
    const std::size_t room = channel.utf16 ? channel.rawInput.size() : input.data.size();
    std::size_t got = 0;
    if (const int error = platform::readSome(channel.fd, target, room, got); error != 0)
      raiseSystemError(error, channel.name, IoOperation::Read, number);
    std::size_t skip = 0;
    if (!channel.inputStarted && got > 0 && channel.kind == Channel::Kind::File) {
      channel.inputStarted = true;
      const ByteOrderMark mark = byteOrderMarkOf(std::string_view(target, got));
      skip = mark.length;
      if (mark.encoding != InputEncoding::Bytes) {
        try {
          channel.utf16 = std::make_unique<Utf16ToUtf8>(mark.encoding == InputEncoding::Utf16BigEndian);
          channel.rawInput.assign(target + skip, target + got);
          input.data.resize(Utf16ToUtf8::mostOutputFor(std::max(InputChunkSize, got)));
        } catch (const std::bad_alloc&) {
          raiseAllocationFailure(IoOperation::Read, number);
        }
        input.end = channel.utf16->convert(channel.rawInput.data(), channel.rawInput.size(), input.data.data());
        channel.rawInput.resize(InputChunkSize);
        if (input.end > 0) return true;
        continue;
      }
    }
    channel.inputStarted = channel.inputStarted || got > 0;
    if (channel.utf16) {
      input.end = got == 0 ? channel.utf16->finish(input.data.data())
                           : channel.utf16->convert(channel.rawInput.data(), got, input.data.data());
      if (input.end > 0) return true;
      if (got == 0) return false;
      continue;
    }
    if (got == 0) return false;
    input.begin = skip;
    input.end = got;
    if (input.end > input.begin) return true;
  }
}

// Takes the next line of the channel into `piece`; false at end of input.
bool takeLineInto(int number, LinePiece& piece) {
  stopIfInterrupted(IoOperation::Read, number);
  Channel* channel = findChannel(number);
  if (channel == nullptr) raiseRuntimeError(NotConnected, IoOperation::Read, number);
  if (channel->kind == Channel::Kind::ConsoleOutput)
    raiseRuntimeError(NotOpenForRead, IoOperation::Read, number);
  if (const int error = writeBlock(*channel); error != 0)
    raiseSystemError(error, channel->name, IoOperation::Write, number);

  InputBuffer& input = channel->input;
  if (input.data.empty()) {
    try {
      input.data.resize(InputChunkSize);
    } catch (const std::bad_alloc&) {
      raiseAllocationFailure(IoOperation::Read, number);
    }
  }
  bool anyByte = channel->withinLine;
  if (channel->withinLine) piece.column = channel->lineColumn;
  channel->withinLine = false;
  for (;;) {
    if (input.begin == input.end && !refillInput(number, *channel)) break;
    const char* start = input.data.data() + input.begin;
    const std::size_t available = input.end - input.begin;
    const auto* lineFeed = static_cast<const char*>(std::memchr(start, '\n', available));
    const std::size_t count = lineFeed != nullptr ? static_cast<std::size_t>(lineFeed - start) : available;
    std::size_t used = 0;
    try {
      used = piece.add(start, count);
    } catch (const std::bad_alloc&) {
      raiseAllocationFailure(IoOperation::Read, number);
    }
    anyByte = true;
    input.begin += used;
    if (used < count) {  // the piece is full: the line goes on in the next one
      channel->withinLine = true;
      channel->lineColumn = piece.column;
      return true;
    }
    if (lineFeed != nullptr) {
      ++input.begin;
      ++channel->linesTaken;
      return true;
    }
  }
  if (!anyByte) return false;
  ++channel->linesTaken;
  return true;
}

}  // namespace

std::optional<std::string> takeLine(int number) {
  std::string line;
  LinePiece piece{&line, std::string::npos};
  if (!takeLineInto(number, piece)) return std::nullopt;
  return line;
}

std::optional<KeptLine> takeLineStart(int number, std::size_t keep) {
  KeptLine line;
  LinePiece piece{&line.text, keep};
  if (!takeLineInto(number, piece)) return std::nullopt;
  line.cut = piece.cut;
  return line;
}

std::optional<KeptLine> takeLinePiece(int number, std::size_t most) {
  KeptLine line;
  LinePiece piece{&line.text, most, true};
  if (!takeLineInto(number, piece)) return std::nullopt;
  line.cut = piece.cut;
  return line;
}

bool skipLine(int number) {
  LinePiece piece{nullptr, 0};
  return takeLineInto(number, piece);
}

std::int64_t linesTakenFrom(int number) {
  const Channel* channel = findChannel(number);
  return channel != nullptr ? channel->linesTaken : 0;
}

void cutReplacedFilesOnWorker(const WorkerStart& start) { cutWorker().allow(start); }

void setPendingRecordsSource(std::function<void()> source) { table().pendingRecordsSource = std::move(source); }

void closeAllChannels(bool quiet) {
  // Records waiting outside the channels go back into their blocks, and every
  // cut handed over is made, before any file is completed.
  if (auto source = std::exchange(table().pendingRecordsSource, nullptr)) source();
  cutWorker().finish();
  cutWorker().disallow();
  auto& channels = table().channels;
  for (;;) {
    const auto file = std::find_if(channels.begin(), channels.end(),
                                   [](const auto& entry) { return entry.second.kind == Channel::Kind::File; });
    if (file == channels.end()) break;
    const int number = file->first;
    Channel channel = std::move(file->second);
    channels.erase(file);
    const int error = completeAndClose(channel);
    if (error != 0 && !quiet) raiseSystemError(error, channel.name, IoOperation::Write, number);
  }
  for (const std::string& name : table().unfinishedFiles) (void)platform::removeFile(platform::pathFromUtf8(name));
  table().unfinishedFiles.clear();
}

RecordStorage* recordStorageOf(int number) {
  try {
    return &table().recordStorage[number];
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void removeUnlessFinished(int number, bool removed) {
  if (Channel* channel = findChannel(number); channel != nullptr && channel->kind == Channel::Kind::File)
    channel->removedUnlessFinished = removed;
}

bool isChannelConnected(int channel) {
  const Channel* found = findChannel(channel);
  return found != nullptr && found->kind == Channel::Kind::File;
}

std::optional<int> channelConnectedTo(FileIdentity identity) {
  for (const auto& [number, channel] : table().channels) {
    if (channel.kind == Channel::Kind::File && sameFile(channel.identity, identity)) return number;
  }
  return std::nullopt;
}

OpenFiles& channelFiles() {
  class ChannelFiles final : public OpenFiles {
   public:
    void complete(bool reportFailures) override { closeAllChannels(!reportFailures); }
  };
  static ChannelFiles files;
  return files;
}

void protectFile(FileIdentity identity) { table().protectedFiles.push_back(identity); }

void resetChannelsForTesting(int consoleInputFd, int consoleOutputFd) {
  cutWorker().finish();
  cutWorker().disallow();
  ChannelTable& current = table();
  current.pendingRecordsSource = nullptr;
  for (auto& [number, channel] : current.channels) {
    if (channel.kind == Channel::Kind::File) (void)platform::closeFile(channel.fd);
  }
  current.channels.clear();
  current.protectedFiles.clear();
  current.unfinishedFiles.clear();
  current.channels.emplace(ConsoleInputChannel, consoleChannel(Channel::Kind::ConsoleInput, consoleInputFd));
  current.channels.emplace(ConsoleOutputChannel, consoleChannel(Channel::Kind::ConsoleOutput, consoleOutputFd));
}

}  // namespace zqx2csv
