// SPDX-License-Identifier: MIT
// The reader: every validity rule checked at open, then positioned reads,
// through a block cache for single values and straight into the caller's
// array for blocks.
#include "zqxread/model-file.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "byte-order.h"
#include "platform/batch-reads.h"
#include "platform/files.h"

namespace zqx {

namespace {

// Blocks of the file's own page size: a value never straddles one (values lie
// at offsets that are multiples of 4), and a block read costs one page.
constexpr std::uint64_t BlockBytes = 4096;
constexpr std::size_t CacheBlocks = 1024;  // 4 MiB: every location of many steps' reads
constexpr unsigned CacheIndexBits = 10;
static_assert(CacheBlocks == std::size_t{1} << CacheIndexBits);
constexpr std::uint64_t NoBlock = ~std::uint64_t{0};
// A variable table up to this size is copied at the open (a million variables);
// a larger one is read a name at a time, so no count makes the open allocate
// without bound.
constexpr std::uint64_t CopiedTableBytes = std::uint64_t{64} << 20;
// The samples that tell a rewrite from an append: this many bytes at most of
// the variable table, of the first record and of the last record.
constexpr std::uint64_t SampleBytes = 4096;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) (void)platform::closeFile(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

std::string describe(const std::filesystem::path& path, const std::string& what) {
  return path.string() + ": " + what;
}

// True when `count` bytes at `offset` were read.
bool readAt(int fd, unsigned char* buffer, std::size_t count, std::uint64_t offset) {
  return platform::readFully(fd, offset, buffer, count) == 0;
}

// True when [first, first + count) lies within 1..total, all in 64 bits.
bool holdsRange(std::int32_t first, std::int32_t count, std::int32_t total) {
  return first >= 1 && count >= 0 && std::int64_t{first} - 1 + count <= total;
}

void requireSize(std::size_t given, std::uint64_t wanted) {
  if (given != wanted) throw std::invalid_argument("array of the wrong size for the block read");
}

[[noreturn]] void throwReadFailure(int error) {
  throw ReadError("cannot read the model-output file: " + platform::errorText(error), error);
}

[[noreturn]] void throwCutShort() {
  throw ReadError("the model-output file became shorter than its counts while it was open");
}

[[noreturn]] void throwReplaced() { throw ReadError("the model-output file was replaced while it was open"); }

void throwOnFailure(int status) {
  if (status == platform::EndOfFile) throwCutShort();
  if (status != 0) throwReadFailure(status);
}

float quietNaN() { return std::bit_cast<float>(std::uint32_t{0x7FC00000u}); }

// Runs a read into the caller's array; when it fails, the array is filled
// with `failed` before the failure goes on, so no old contents remain.
template <typename T, typename Read>
void readOrFill(std::span<T> array, T failed, Read read) {
  try {
    read();
  } catch (...) {
    std::ranges::fill(array, failed);
    throw;
  }
}

}  // namespace

// Direct-mapped by a multiplicative hash of the block number, so that the
// regular strides of an extraction (one record, one variable apart) spread
// over the whole cache. One lock serves every thread that reads single values.
// What the last check of the file found, and the samples it compares after a
// write. One lock serves the threads that check at once.
struct SelectionBuffer::Batch {
  platform::BatchReader reader;
  std::vector<platform::RangeRead> reads;
};

struct ModelFile::ChangeCheck {
  std::mutex lock;
  platform::FileStatus status;  // at the last check that passed
  // The change time moves in clock ticks, not at every write: a write in the
  // tick of the status taken leaves it as it was. Only a status whose change
  // time lies well before the clock at the check is trusted to tell that
  // nothing was written since.
  bool settled = false;
  void take(const platform::FileStatus& now) {
    status = now;
    const auto clock = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    const auto changed = std::chrono::seconds(now.changeSeconds) + std::chrono::nanoseconds(now.changeNanoseconds);
    settled = clock - changed > std::chrono::seconds(1);
  }
  struct Sample {
    std::uint64_t offset;
    std::vector<unsigned char> bytes;
  };
  std::vector<Sample> samples;
};

struct ModelFile::BlockCache {
  std::mutex lock;
  std::vector<std::uint64_t> blockNumbers;  // empty until the first value read
  std::vector<unsigned char> bytes;

  static std::size_t slotOf(std::uint64_t block) {
    return static_cast<std::size_t>((block * 0x9E3779B97F4A7C15ull) >> (64 - CacheIndexBits));
  }
};

OpenError::OpenError(OpenStatus status, const std::string& message)
    : std::runtime_error(message), status_(status) {}

ModelFile::ModelFile(const std::filesystem::path& path) {
  // Opening a FIFO does not wait for a writer; it is refused below.
  int opened = -1;
  constexpr unsigned ReadShared = platform::OpenReadOnly | platform::OpenNoWait | platform::OpenFolders;
  if (const int error = platform::openFile(path, ReadShared, opened); error != 0) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, platform::errorText(error)));
  }
  FileDescriptor fd(opened);
  platform::FileStatus status;
  if (const int error = platform::fileStatus(fd.get(), status); error != 0) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, platform::errorText(error)));
  }
  if (!status.regular()) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, "not a regular file"));
  }
  const auto fileBytes = static_cast<std::uint64_t>(status.size);

  std::array<unsigned char, HeaderBytes> headerBytes{};
  if (fileBytes < HeaderBytes) {
    throw OpenError(OpenStatus::notZqxFile, describe(path, "shorter than a ZQX header"));
  }
  if (!readAt(fd.get(), headerBytes.data(), headerBytes.size(), 0)) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, "the header cannot be read"));
  }
  if (!std::equal(Magic.begin(), Magic.end(), headerBytes.begin())) {
    throw OpenError(OpenStatus::notZqxFile, describe(path, "not a ZQX file (wrong magic)"));
  }
  const Header header = decodeHeader(headerBytes);
  if (header.formatVersion != FormatVersion || header.headerBytes != HeaderBytes) {
    throw OpenError(OpenStatus::unsupportedVersion,
                    describe(path, "unsupported format version " + std::to_string(header.formatVersion) +
                                       " or header size " + std::to_string(header.headerBytes)));
  }
  const std::optional<Layout> layout = computeLayout(header.segmentCount, header.variableCount, header.stepCount);
  if (!layout) {
    throw OpenError(OpenStatus::sizeMismatch, describe(path, "counts negative or too large"));
  }
  if (fileBytes < layout->dataEnd) {
    throw OpenError(OpenStatus::sizeMismatch,
                    describe(path, "file holds " + std::to_string(fileBytes) + " bytes, its counts need " +
                                       std::to_string(layout->dataEnd)));
  }

  // The names are copied, not mapped: a file cut later must not turn a name
  // lookup into a bus error.
  const std::uint64_t tableBytes = layout->dataOffset - HeaderBytes;
  if (tableBytes <= CopiedTableBytes) {
    table_.resize(static_cast<std::size_t>(tableBytes));
    if (!readAt(fd.get(), reinterpret_cast<unsigned char*>(table_.data()), table_.size(), HeaderBytes)) {
      throw OpenError(OpenStatus::cannotOpen, describe(path, "the variable table cannot be read"));
    }
  }
  // What tells a rewrite in place from a writer appending: the file's status
  // now, and samples of the bytes that no appending writer changes.
  auto check = std::make_unique<ChangeCheck>();
  platform::FileStatus atOpen;
  if (const int error = platform::fileStatus(fd.get(), atOpen); error != 0) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, platform::errorText(error)));
  }
  check->take(atOpen);
  auto sample = [&](std::uint64_t offset, std::uint64_t bytes) {
    if (bytes == 0) return;
    ChangeCheck::Sample taken{offset, std::vector<unsigned char>(static_cast<std::size_t>(bytes))};
    if (!readAt(fd.get(), taken.bytes.data(), taken.bytes.size(), offset)) {
      throw OpenError(OpenStatus::cannotOpen, describe(path, "the step records cannot be read"));
    }
    check->samples.push_back(std::move(taken));
  };
  sample(HeaderBytes, std::min(SampleBytes, tableBytes));
  if (header.stepCount > 0) {
    const std::uint64_t bytes = std::min(SampleBytes, layout->recordBytes);
    sample(layout->dataOffset, bytes);
    if (header.stepCount > 1) sample(layout->dataEnd - bytes, bytes);
  }

  header_ = header;
  layout_ = *layout;
  headerBytes_ = headerBytes;
  path_ = path;
  cache_ = std::make_unique<BlockCache>();
  check_ = std::move(check);
  fd_ = fd.release();
}

ModelFile::~ModelFile() { release(); }

ModelFile::ModelFile(ModelFile&& other) noexcept
    : header_(other.header_),
      layout_(other.layout_),
      fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      headerBytes_(other.headerBytes_),
      table_(std::move(other.table_)),
      cache_(std::move(other.cache_)),
      check_(std::move(other.check_)) {}

ModelFile& ModelFile::operator=(ModelFile&& other) noexcept {
  if (this != &other) {
    release();
    header_ = other.header_;
    layout_ = other.layout_;
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    headerBytes_ = other.headerBytes_;
    table_ = std::move(other.table_);
    cache_ = std::move(other.cache_);
    check_ = std::move(other.check_);
  }
  return *this;
}

void ModelFile::release() noexcept {
  if (fd_ >= 0) (void)platform::closeFile(fd_);
  fd_ = -1;
  table_.clear();
  cache_.reset();
  check_.reset();
}

TextField ModelFile::readTextField(std::uint64_t offset) const {
  TextField field;
  if (!table_.empty()) {
    std::memcpy(field.bytes.data(), table_.data() + (offset - HeaderBytes), TextFieldBytes);
  } else {
    readDirect(offset, reinterpret_cast<unsigned char*>(field.bytes.data()), TextFieldBytes);
  }
  return field;
}

TextField ModelFile::variableName(std::int32_t variable) const {
  if (!holdsVariable(variable)) throw std::out_of_range("variable number not in the file");
  return readTextField(HeaderBytes + VariableEntryBytes * static_cast<std::uint64_t>(variable - 1));
}

TextField ModelFile::variableDescription(std::int32_t variable) const {
  if (!holdsVariable(variable)) throw std::out_of_range("variable number not in the file");
  return readTextField(HeaderBytes + VariableEntryBytes * static_cast<std::uint64_t>(variable - 1) +
                       TextFieldBytes);
}

void ModelFile::readDirect(std::uint64_t offset, unsigned char* destination, std::size_t count) const {
  throwOnFailure(platform::readFully(fd_, offset, destination, count));
}

void ModelFile::readBytes(std::uint64_t offset, unsigned char* destination, std::size_t count) const {
  const std::uint64_t block = offset / BlockBytes;
  const std::uint64_t within = offset % BlockBytes;
  if (within + count > BlockBytes) {  // a step time across a block boundary
    readDirect(offset, destination, count);
    return;
  }
  const std::lock_guard<std::mutex> hold(cache_->lock);
  if (cache_->blockNumbers.empty()) {
    cache_->blockNumbers.assign(CacheBlocks, NoBlock);
    cache_->bytes.resize(CacheBlocks * BlockBytes);
  }
  const std::size_t slot = BlockCache::slotOf(block);
  unsigned char* cached = cache_->bytes.data() + slot * BlockBytes;
  if (cache_->blockNumbers[slot] != block) {
    // The block may run past the last record; only bytes before dataEnd are ever used.
    const std::uint64_t blockStart = block * BlockBytes;
    const std::uint64_t wanted = std::min<std::uint64_t>(BlockBytes, layout_.dataEnd - blockStart);
    cache_->blockNumbers[slot] = NoBlock;
    readDirect(blockStart, cached, static_cast<std::size_t>(wanted));
    cache_->blockNumbers[slot] = block;
  }
  std::memcpy(destination, cached + within, count);
}

double ModelFile::stepTime(std::int32_t step) const {
  if (!holdsStep(step)) throw std::out_of_range("step number not in the file");
  unsigned char bytes[StepTimeBytes];
  readBytes(layout_.recordOffset(step), bytes, sizeof bytes);
  return detail::loadF64(bytes);
}

float ModelFile::value(std::int32_t variable, std::int32_t segment, std::int32_t step) const {
  if (!holdsVariable(variable) || !holdsSegment(segment) || !holdsStep(step)) {
    throw std::out_of_range("variable, segment or step number not in the file");
  }
  const std::uint64_t index = static_cast<std::uint64_t>(variable - 1) * static_cast<std::uint64_t>(segmentCount()) +
                              static_cast<std::uint64_t>(segment - 1);
  unsigned char bytes[ValueBytes];
  readBytes(layout_.recordOffset(step) + StepTimeBytes + ValueBytes * index, bytes, sizeof bytes);
  return detail::loadF32(bytes);
}

void ModelFile::readStepValues(std::int32_t step, std::span<float> values) const {
  if (!holdsStep(step)) throw std::out_of_range("step number not in the file");
  if (values.size() != layout_.valuesPerRecord) throw std::invalid_argument("value buffer of the wrong size");
  if (values.empty()) return;
  auto* destination = reinterpret_cast<unsigned char*>(values.data());
  readOrFill(values, quietNaN(),
             [&] { readDirect(layout_.recordOffset(step) + StepTimeBytes, destination, values.size_bytes()); });
  if constexpr (!detail::hostIsLittleEndian) {
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = detail::loadF32(destination + ValueBytes * i);
  }
}

// The pieces of a plan for `stepCount` steps, each piece of each step a read
// of its own, sent to the system as a batch.
void ModelFile::readPieces(const SelectionPlan& plan, std::int32_t firstStep, std::size_t stepCount,
                           unsigned char* buffer, SelectionBuffer& scratch) const {
  if (!scratch.batch_) scratch.batch_ = std::make_unique<SelectionBuffer::Batch>();
  std::vector<platform::RangeRead>& reads = scratch.batch_->reads;
  reads.clear();
  reads.reserve(stepCount * plan.pieces().size());
  for (std::size_t k = 0; k < stepCount; ++k) {
    const std::uint64_t record = layout_.recordOffset(static_cast<std::int32_t>(firstStep + static_cast<std::int64_t>(k)));
    unsigned char* stepBuffer = buffer + k * plan.stepBufferBytes();
    for (const SelectionPlan::Piece& piece : plan.pieces()) {
      reads.push_back({record + piece.offsetInRecord, stepBuffer + piece.bufferOffset,
                       static_cast<std::size_t>(piece.bytes)});
    }
  }
  throwOnFailure(scratch.batch_->reader.read(fd_, reads));
}

void ModelFile::readRecordBytes(std::int32_t firstStep, std::int32_t stepCount, std::uint64_t offsetInRecord,
                                std::size_t bytesPerStep, std::span<unsigned char> bytes) const {
  if (!holdsRange(firstStep, stepCount, this->stepCount()) || offsetInRecord > layout_.recordBytes ||
      bytesPerStep > layout_.recordBytes - offsetInRecord) {
    throw std::out_of_range("steps or record bytes not in the file");
  }
  requireSize(bytes.size(), static_cast<std::uint64_t>(stepCount) * bytesPerStep);
  if (stepCount == 0 || bytesPerStep == 0) return;
  readOrFill(bytes, static_cast<unsigned char>(0), [&] {
    if (bytesPerStep == layout_.recordBytes) {  // whole records side by side: one read
      readDirect(layout_.recordOffset(firstStep) + offsetInRecord, bytes.data(), bytes.size());
      return;
    }
    std::vector<platform::RangeRead> reads;
    reads.reserve(static_cast<std::size_t>(stepCount));
    for (std::int32_t k = 0; k < stepCount; ++k) {
      reads.push_back({layout_.recordOffset(firstStep + k) + offsetInRecord,
                       bytes.data() + static_cast<std::size_t>(k) * bytesPerStep, bytesPerStep});
    }
    platform::BatchReader reader;
    throwOnFailure(reader.read(fd_, reads));
  });
}

void ModelFile::readBlock(std::int32_t variable, std::int32_t firstSegment, std::int32_t segmentCount,
                          std::int32_t firstStep, std::int32_t stepCount, std::span<float> values) const {
  if (!holdsVariable(variable) || !holdsRange(firstSegment, segmentCount, this->segmentCount()) ||
      !holdsRange(firstStep, stepCount, this->stepCount())) {
    throw std::out_of_range("variable, segments or steps not in the file");
  }
  requireSize(values.size(), static_cast<std::uint64_t>(stepCount) * static_cast<std::uint64_t>(segmentCount));
  std::vector<std::int32_t> segments(static_cast<std::size_t>(segmentCount));
  for (std::size_t j = 0; j < segments.size(); ++j) segments[j] = firstSegment + static_cast<std::int32_t>(j);
  readSelection(planSelection(std::span<const std::int32_t>(&variable, 1), segments), firstStep, stepCount, values);
}

void ModelFile::readSeries(std::int32_t variable, std::int32_t segment, std::int32_t firstStep,
                           std::int32_t stepCount, std::span<float> values) const {
  readBlock(variable, segment, 1, firstStep, stepCount, values);
}

void ModelFile::readStepTimes(std::int32_t firstStep, std::int32_t stepCount, std::span<double> times) const {
  if (!holdsRange(firstStep, stepCount, this->stepCount())) throw std::out_of_range("steps not in the file");
  requireSize(times.size(), static_cast<std::uint64_t>(stepCount));
  const SelectionPlan plan = planSelection({}, {}, {.withStepTimes = true});
  readSelection(plan, firstStep, stepCount, {}, times);
}

void ModelFile::verifyUnchanged(const std::function<bool()>& sameAsRead) const {
  platform::FileStatus now;
  if (const int status = platform::fileStatus(fd_, now); status != 0) throwReadFailure(status);
  if (static_cast<std::uint64_t>(now.size) < layout_.dataEnd) throwCutShort();
  // The path naming another file: replaced by a rename or a new copy. A path
  // that no longer names any file leaves the open file as it was.
  platform::FileStatus named;
  if (platform::pathStatus(path_, named) == 0 && !named.sameFile(now)) throwReplaced();

  std::array<unsigned char, HeaderBytes> header{};
  throwOnFailure(platform::readFully(fd_, 0, header.data(), header.size()));
  // A writer still appending raises the step count and may set the start and
  // end times; every other byte must be as it was.
  auto same = [&](std::uint32_t from, std::uint32_t to) {
    return std::equal(header.begin() + from, header.begin() + to, headerBytes_.begin() + from);
  };
  const bool headerKept = same(0, header_offset::stepCount) &&
                          same(header_offset::stepCount + 4, header_offset::startTime) &&
                          same(header_offset::endTime + 8, HeaderBytes) &&
                          decodeHeader(header).stepCount >= header_.stepCount;
  if (!headerKept) throwReplaced();

  const std::lock_guard<std::mutex> hold(check_->lock);
  if (check_->settled && now.sameChange(check_->status)) return;  // nothing written since the last check
  // Written since: the samples and what the caller read must read as before.
  std::vector<unsigned char> bytes;
  for (const ChangeCheck::Sample& sample : check_->samples) {
    bytes.resize(sample.bytes.size());
    throwOnFailure(platform::readFully(fd_, sample.offset, bytes.data(), bytes.size()));
    if (bytes != sample.bytes) throwReplaced();
  }
  if (sameAsRead && !sameAsRead()) throwReplaced();
  // The status taken before the samples were read: a write after it moves the
  // change time again and is looked at by the next check.
  check_->take(now);
}

void ModelFile::adviseSequentialReading() const {
  if (fd_ >= 0) platform::adviseSequentialReading(fd_);
}

SelectionBuffer::SelectionBuffer() = default;
SelectionBuffer::~SelectionBuffer() = default;
SelectionBuffer::SelectionBuffer(SelectionBuffer&&) noexcept = default;
SelectionBuffer& SelectionBuffer::operator=(SelectionBuffer&&) noexcept = default;

}  // namespace zqx
