// The reader: every validity rule checked at open, then positioned reads,
// through a block cache for single values and straight into the caller's
// array for blocks.
#include "zqxread/model-file.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "byte-order.h"
#include "platform-io.h"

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
// Records whose wanted bytes lie at most this far apart are read together by
// one scattered read, the bytes between them landing in a scratch area: one
// system call costs about as much as copying this many bytes.
constexpr std::uint64_t JoinedGapBytes = 32 * 1024;
constexpr std::size_t MaxPiecesPerRead = platform::MaxPieces;  // the limit on one scattered read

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

// True when all `count` bytes at `offset` could be read.
bool readWhole(int fd, unsigned char* buffer, std::size_t count, std::uint64_t offset) {
  std::size_t got = 0;
  return platform::readAt(fd, buffer, count, offset, got) == 0 && got == count;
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

}  // namespace

// Direct-mapped by a multiplicative hash of the block number, so that the
// regular strides of an extraction (one record, one variable apart) spread
// over the whole cache. One lock serves every thread that reads single values.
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
  if (const int error = platform::openFile(path, platform::OpenMode::ReadShared, opened); error != 0) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, platform::errorText(error)));
  }
  FileDescriptor fd(opened);
  platform::FileInfo status;
  if (const int error = platform::fileInfo(fd.get(), status); error != 0) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, platform::errorText(error)));
  }
  if (!status.regular) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, "not a regular file"));
  }
  const std::uint64_t fileBytes = status.size;

  std::array<unsigned char, HeaderBytes> headerBytes{};
  if (fileBytes < HeaderBytes) {
    throw OpenError(OpenStatus::notZqxFile, describe(path, "shorter than a ZQX header"));
  }
  if (!readWhole(fd.get(), headerBytes.data(), headerBytes.size(), 0)) {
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
    if (!readWhole(fd.get(), reinterpret_cast<unsigned char*>(table_.data()), table_.size(), HeaderBytes)) {
      throw OpenError(OpenStatus::cannotOpen, describe(path, "the variable table cannot be read"));
    }
  }
  header_ = header;
  layout_ = *layout;
  headerBytes_ = headerBytes;
  cache_ = std::make_unique<BlockCache>();
  fd_ = fd.release();
}

ModelFile::~ModelFile() { release(); }

ModelFile::ModelFile(ModelFile&& other) noexcept
    : header_(other.header_),
      layout_(other.layout_),
      fd_(std::exchange(other.fd_, -1)),
      headerBytes_(other.headerBytes_),
      table_(std::move(other.table_)),
      cache_(std::move(other.cache_)) {}

ModelFile& ModelFile::operator=(ModelFile&& other) noexcept {
  if (this != &other) {
    release();
    header_ = other.header_;
    layout_ = other.layout_;
    fd_ = std::exchange(other.fd_, -1);
    headerBytes_ = other.headerBytes_;
    table_ = std::move(other.table_);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

void ModelFile::release() noexcept {
  if (fd_ >= 0) (void)platform::closeFile(fd_);
  fd_ = -1;
  table_.clear();
  cache_.reset();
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
  std::size_t got = 0;
  if (const int error = platform::readAt(fd_, destination, count, offset, got); error != 0) throwReadFailure(error);
  if (got != count) throwCutShort();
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
  readDirect(layout_.recordOffset(step) + StepTimeBytes, destination, values.size_bytes());
  if constexpr (!detail::hostIsLittleEndian) {
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = detail::loadF32(destination + ValueBytes * i);
  }
}

void ModelFile::readRecordBytes(std::int32_t firstStep, std::int32_t stepCount, std::uint64_t offsetInRecord,
                                std::size_t bytesPerStep, std::span<unsigned char> bytes) const {
  if (!holdsRange(firstStep, stepCount, this->stepCount()) || offsetInRecord > layout_.recordBytes ||
      bytesPerStep > layout_.recordBytes - offsetInRecord) {
    throw std::out_of_range("steps or record bytes not in the file");
  }
  requireSize(bytes.size(), static_cast<std::uint64_t>(stepCount) * bytesPerStep);
  if (stepCount == 0 || bytesPerStep == 0) return;

  const std::uint64_t gap = layout_.recordBytes - bytesPerStep;
  unsigned char* destination = bytes.data();
  std::int32_t step = firstStep;
  std::int32_t left = stepCount;
  if (gap == 0 || gap > JoinedGapBytes || left == 1) {
    if (gap == 0) {  // whole records side by side: one read
      readDirect(layout_.recordOffset(step) + offsetInRecord, destination, bytes.size());
      return;
    }
    for (; left > 0; --left, ++step, destination += bytesPerStep) {
      readDirect(layout_.recordOffset(step) + offsetInRecord, destination, bytesPerStep);
    }
    return;
  }

  // Neighbouring records in one scattered read: the wanted bytes of each
  // record, then the gap to the next into a scratch area they all share.
  std::vector<unsigned char> scratch(static_cast<std::size_t>(gap));
  std::vector<platform::Piece> pieces;
  pieces.reserve(MaxPiecesPerRead);
  while (left > 0) {
    const std::int32_t steps = std::min<std::int32_t>(left, static_cast<std::int32_t>(MaxPiecesPerRead / 2));
    pieces.clear();
    std::size_t total = 0;
    for (std::int32_t k = 0; k < steps; ++k) {
      pieces.push_back({destination + static_cast<std::size_t>(k) * bytesPerStep, bytesPerStep});
      total += bytesPerStep;
      if (k + 1 < steps) {
        pieces.push_back({scratch.data(), scratch.size()});
        total += scratch.size();
      }
    }
    std::uint64_t offset = layout_.recordOffset(step) + offsetInRecord;
    std::size_t done = 0;
    std::size_t first = 0;  // the piece where the remaining bytes start
    while (done < total) {
      std::size_t got = 0;
      if (const int error = platform::readPiecesAt(fd_, pieces.data() + first, static_cast<int>(pieces.size() - first),
                                                   offset, got);
          error != 0) {
        throwReadFailure(error);
      }
      if (got == 0) throwCutShort();
      done += got;
      offset += got;
      while (got > 0 && first < pieces.size()) {  // skip what was filled; trim a piece filled in part
        if (got >= pieces[first].size) {
          got -= pieces[first].size;
          ++first;
        } else {
          pieces[first].data = static_cast<unsigned char*>(pieces[first].data) + got;
          pieces[first].size -= got;
          got = 0;
        }
      }
    }
    destination += static_cast<std::size_t>(steps) * bytesPerStep;
    step += steps;
    left -= steps;
  }
}

void ModelFile::readBlock(std::int32_t variable, std::int32_t firstSegment, std::int32_t segmentCount,
                          std::int32_t firstStep, std::int32_t stepCount, std::span<float> values) const {
  if (!holdsVariable(variable) || !holdsRange(firstSegment, segmentCount, this->segmentCount()) ||
      !holdsRange(firstStep, stepCount, this->stepCount())) {
    throw std::out_of_range("variable, segments or steps not in the file");
  }
  requireSize(values.size(), static_cast<std::uint64_t>(stepCount) * static_cast<std::uint64_t>(segmentCount));
  const std::uint64_t index = static_cast<std::uint64_t>(variable - 1) * static_cast<std::uint64_t>(this->segmentCount()) +
                              static_cast<std::uint64_t>(firstSegment - 1);
  auto* destination = reinterpret_cast<unsigned char*>(values.data());
  readRecordBytes(firstStep, stepCount, StepTimeBytes + ValueBytes * index,
                  ValueBytes * static_cast<std::size_t>(segmentCount), {destination, values.size_bytes()});
  if constexpr (!detail::hostIsLittleEndian) {
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = detail::loadF32(destination + ValueBytes * i);
  }
}

void ModelFile::readSeries(std::int32_t variable, std::int32_t segment, std::int32_t firstStep,
                           std::int32_t stepCount, std::span<float> values) const {
  readBlock(variable, segment, 1, firstStep, stepCount, values);
}

void ModelFile::readStepTimes(std::int32_t firstStep, std::int32_t stepCount, std::span<double> times) const {
  auto* destination = reinterpret_cast<unsigned char*>(times.data());
  if (!holdsRange(firstStep, stepCount, this->stepCount())) throw std::out_of_range("steps not in the file");
  requireSize(times.size(), static_cast<std::uint64_t>(stepCount));
  readRecordBytes(firstStep, stepCount, 0, StepTimeBytes, {destination, times.size_bytes()});
  if constexpr (!detail::hostIsLittleEndian) {
    for (std::size_t i = 0; i < times.size(); ++i) times[i] = detail::loadF64(destination + StepTimeBytes * i);
  }
}

void ModelFile::verifyUnchanged() const {
  platform::FileInfo status;
  if (const int error = platform::fileInfo(fd_, status); error != 0) throwReadFailure(error);
  if (status.size < layout_.dataEnd) throwCutShort();
  std::array<unsigned char, HeaderBytes> now{};
  std::size_t got = 0;
  if (const int error = platform::readAt(fd_, now.data(), now.size(), 0, got); error != 0) throwReadFailure(error);
  if (got != HeaderBytes) throwCutShort();
  // A writer still appending raises the step count and may set the start and
  // end times; every other byte must be as it was.
  const Header header = decodeHeader(now);
  auto same = [&](std::uint32_t from, std::uint32_t to) {
    return std::equal(now.begin() + from, now.begin() + to, headerBytes_.begin() + from);
  };
  const bool unchanged = same(0, header_offset::stepCount) &&
                         same(header_offset::stepCount + 4, header_offset::startTime) &&
                         same(header_offset::endTime + 8, HeaderBytes) && header.stepCount >= header_.stepCount;
  if (!unchanged) throw ReadError("the model-output file was replaced while it was open");
}

void ModelFile::adviseSequentialReading() const {
  platform::adviseSequentialReading(fd_);
}

}  // namespace zqx
