// The reader: every validity rule checked at open, then reads from a mapping.
#include "zqxread/model-file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "byte-order.h"

namespace zqx {

namespace {

// Records larger than this are read a few values at a time by a typical
// extraction; read-ahead around every touched page would read most of the file.
constexpr std::uint64_t RandomAccessRecordBytes = 256 * 1024;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string describe(const std::filesystem::path& path, const std::string& what) {
  return path.string() + ": " + what;
}

bool readFully(int fd, unsigned char* buffer, std::size_t count, off_t offset) {
  while (count > 0) {
    const ssize_t got = ::pread(fd, buffer, count, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    buffer += got;
    count -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

}  // namespace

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
  if (!readFully(fd.get(), headerBytes.data(), headerBytes.size(), 0)) {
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
  if (layout->dataEnd > SIZE_MAX) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, "too large for this process's address space"));
  }

  // Only the complete records are mapped; bytes after them are an unfinished record.
  const auto mappedBytes = static_cast<std::size_t>(layout->dataEnd);
  void* mapping = ::mmap(nullptr, mappedBytes, PROT_READ, MAP_SHARED, fd.get(), 0);
  if (mapping == MAP_FAILED) {
    throw OpenError(OpenStatus::cannotOpen, describe(path, std::string("cannot map: ") + std::strerror(errno)));
  }
  if (layout->recordBytes >= RandomAccessRecordBytes) {
    ::madvise(mapping, mappedBytes, MADV_RANDOM);
  }
  header_ = header;
  layout_ = *layout;
  mapping_ = static_cast<const unsigned char*>(mapping);
  mappedBytes_ = mappedBytes;
}

ModelFile::~ModelFile() { release(); }

ModelFile::ModelFile(ModelFile&& other) noexcept
    : header_(other.header_),
      layout_(other.layout_),
      mapping_(std::exchange(other.mapping_, nullptr)),
      mappedBytes_(std::exchange(other.mappedBytes_, 0)) {}

ModelFile& ModelFile::operator=(ModelFile&& other) noexcept {
  if (this != &other) {
    release();
    header_ = other.header_;
    layout_ = other.layout_;
    mapping_ = std::exchange(other.mapping_, nullptr);
    mappedBytes_ = std::exchange(other.mappedBytes_, 0);
  }
  return *this;
}

void ModelFile::release() noexcept {
  if (mapping_ != nullptr) {
    ::munmap(const_cast<unsigned char*>(mapping_), mappedBytes_);
    mapping_ = nullptr;
    mappedBytes_ = 0;
  }
}

std::string_view ModelFile::variableName(std::int32_t variable) const {
  if (!holdsVariable(variable)) throw std::out_of_range("variable number not in the file");
  const std::uint64_t offset = HeaderBytes + VariableEntryBytes * static_cast<std::uint64_t>(variable - 1);
  return {reinterpret_cast<const char*>(mapping_ + offset), TextFieldBytes};
}

std::string_view ModelFile::variableDescription(std::int32_t variable) const {
  if (!holdsVariable(variable)) throw std::out_of_range("variable number not in the file");
  const std::uint64_t offset =
      HeaderBytes + VariableEntryBytes * static_cast<std::uint64_t>(variable - 1) + TextFieldBytes;
  return {reinterpret_cast<const char*>(mapping_ + offset), TextFieldBytes};
}

const unsigned char* ModelFile::recordAt(std::int32_t step) const { return mapping_ + layout_.recordOffset(step); }

double ModelFile::stepTime(std::int32_t step) const {
  if (!holdsStep(step)) throw std::out_of_range("step number not in the file");
  return detail::loadF64(recordAt(step));
}

float ModelFile::value(std::int32_t variable, std::int32_t segment, std::int32_t step) const {
  if (!holdsVariable(variable) || !holdsSegment(segment) || !holdsStep(step)) {
    throw std::out_of_range("variable, segment or step number not in the file");
  }
  const std::uint64_t index = static_cast<std::uint64_t>(variable - 1) * static_cast<std::uint64_t>(segmentCount()) +
                              static_cast<std::uint64_t>(segment - 1);
  return detail::loadF32(recordAt(step) + StepTimeBytes + ValueBytes * index);
}

void ModelFile::readStepValues(std::int32_t step, std::span<float> values) const {
  if (!holdsStep(step)) throw std::out_of_range("step number not in the file");
  if (values.size() != layout_.valuesPerRecord) throw std::invalid_argument("value buffer of the wrong size");
  const unsigned char* source = recordAt(step) + StepTimeBytes;
  if constexpr (detail::hostIsLittleEndian) {
    if (!values.empty()) std::memcpy(values.data(), source, values.size_bytes());
  } else {
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = detail::loadF32(source + ValueBytes * i);
  }
}

void ModelFile::adviseSequentialReading() const {
  if (mapping_ != nullptr) ::madvise(const_cast<unsigned char*>(mapping_), mappedBytes_, MADV_SEQUENTIAL);
}

}  // namespace zqx
