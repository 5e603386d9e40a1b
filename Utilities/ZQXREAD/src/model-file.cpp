// The reader: every validity rule checked at open, then positioned reads
// through a block cache.
#include "zqxread/model-file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "byte-order.h"

namespace zqx {

namespace {

// Blocks of the file's own page size: a value never straddles one (values lie
// at offsets that are multiples of 4), and a block read costs one page.
constexpr std::uint64_t BlockBytes = 4096;
constexpr std::size_t CacheBlocks = 1024;  // 4 MiB: every location of many steps' reads
constexpr unsigned CacheIndexBits = 10;
static_assert(CacheBlocks == std::size_t{1} << CacheIndexBits);
constexpr std::uint64_t NoBlock = ~std::uint64_t{0};

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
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

// Reads `count` bytes at `offset`; returns how many it got before the end of
// the file, or -1 with errno set.
std::int64_t readAt(int fd, unsigned char* buffer, std::size_t count, std::uint64_t offset) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, buffer + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<std::int64_t>(got);
}

}  // namespace

// Direct-mapped by a multiplicative hash of the block number, so that the
// regular strides of an extraction (one record, one variable apart) spread
// over the whole cache.
struct ModelFile::BlockCache {
  std::mutex mutex;
  std::vector<std::uint64_t> blockNumbers = std::vector<std::uint64_t>(CacheBlocks, NoBlock);
  std::vector<unsigned char> bytes = std::vector<unsigned char>(CacheBlocks * BlockBytes);

  static std::size_t slotOf(std::uint64_t block) {
    return static_cast<std::size_t>((block * 0x9E3779B97F4A7C15ull) >> (64 - CacheIndexBits));
  }
};

OpenError::OpenError(OpenStatus status, const std::string& message)
    : std::runtime_error(message), status_(status) {}

ModelFile::ModelFile(const std::filesystem::path& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, std::strerror(errno)));
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, std::strerror(errno)));
  }
  if (!S_ISREG(status.st_mode)) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, "not a regular file"));
  }
  const auto fileBytes = static_cast<std::uint64_t>(status.st_size);

  std::array<unsigned char, HeaderBytes> headerBytes{};
  if (fileBytes < HeaderBytes) {
    throw OpenError(OpenStatus::notZqxFile, describe(path, "shorter than a ZQX header"));
  }
  if (readAt(fd.get(), headerBytes.data(), headerBytes.size(), 0) != static_cast<std::int64_t>(HeaderBytes)) {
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
  if (layout->dataOffset > SIZE_MAX) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, "too large for this process's address space"));
  }

  // The names are mapped, not copied: a table of millions of variables costs
  // only the pages that are looked at.
  const auto tableBytes = static_cast<std::size_t>(layout->dataOffset);
  void* table = ::mmap(nullptr, tableBytes, PROT_READ, MAP_SHARED, fd.get(), 0);
  if (table == MAP_FAILED) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, std::string("cannot map: ") + std::strerror(errno)));
  }
  header_ = header;
  layout_ = *layout;
  fd_ = fd.release();
  table_ = static_cast<const unsigned char*>(table);
  tableBytes_ = tableBytes;
}

ModelFile::~ModelFile() { release(); }

ModelFile::ModelFile(ModelFile&& other) noexcept
    : header_(other.header_),
      layout_(other.layout_),
      fd_(std::exchange(other.fd_, -1)),
      table_(std::exchange(other.table_, nullptr)),
      tableBytes_(std::exchange(other.tableBytes_, 0)),
      cache_(std::move(other.cache_)) {}

ModelFile& ModelFile::operator=(ModelFile&& other) noexcept {
  if (this != &other) {
    release();
    header_ = other.header_;
    layout_ = other.layout_;
    fd_ = std::exchange(other.fd_, -1);
    table_ = std::exchange(other.table_, nullptr);
    tableBytes_ = std::exchange(other.tableBytes_, 0);
    cache_ = std::move(other.cache_);
  }
  return *this;
}

void ModelFile::release() noexcept {
  if (table_ != nullptr) ::munmap(const_cast<unsigned char*>(table_), tableBytes_);
  if (fd_ >= 0) ::close(fd_);
  table_ = nullptr;
  tableBytes_ = 0;
  fd_ = -1;
  cache_.reset();
}

std::string_view ModelFile::variableName(std::int32_t variable) const {
  if (!holdsVariable(variable)) throw std::out_of_range("variable number not in the file");
  const std::uint64_t offset = HeaderBytes + VariableEntryBytes * static_cast<std::uint64_t>(variable - 1);
  return {reinterpret_cast<const char*>(table_ + offset), TextFieldBytes};
}

std::string_view ModelFile::variableDescription(std::int32_t variable) const {
  if (!holdsVariable(variable)) throw std::out_of_range("variable number not in the file");
  const std::uint64_t offset =
      HeaderBytes + VariableEntryBytes * static_cast<std::uint64_t>(variable - 1) + TextFieldBytes;
  return {reinterpret_cast<const char*>(table_ + offset), TextFieldBytes};
}

void ModelFile::readDirect(std::uint64_t offset, unsigned char* destination, std::size_t count) const {
  const std::int64_t got = readAt(fd_, destination, count, offset);
  if (got < 0) throw ReadError(std::string("cannot read the model-output file: ") + std::strerror(errno));
  if (got != static_cast<std::int64_t>(count)) {
    throw ReadError("the model-output file became shorter than its counts while it was open");
  }
}

void ModelFile::readBytes(std::uint64_t offset, unsigned char* destination, std::size_t count) const {
  const std::uint64_t block = offset / BlockBytes;
  const std::uint64_t within = offset % BlockBytes;
  if (within + count > BlockBytes) {  // a step time across a block boundary
    readDirect(offset, destination, count);
    return;
  }
  static std::mutex creation;
  {
    std::lock_guard lock(creation);
    if (!cache_) cache_ = std::make_unique<BlockCache>();
  }
  std::lock_guard lock(cache_->mutex);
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

void ModelFile::adviseSequentialReading() const {
  if (fd_ >= 0) ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

}  // namespace zqx
