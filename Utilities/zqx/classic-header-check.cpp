// SPDX-License-Identifier: MIT
// A walk over the header of a classic-format netCDF file, checking that each
// declared count fits in the file.
#include "classic-header-check.h"

#include <algorithm>
#include <cstdio>

#include "platform/console.h"
#include "platform/utf8-names.h"

namespace zqxtool {

namespace {

constexpr std::uint32_t DimensionTag = 0x0A;
constexpr std::uint32_t VariableTag = 0x0B;
constexpr std::uint32_t AttributeTag = 0x0C;

struct HeaderEnded {};  // the bytes given end before the header does

class HeaderWalk {
 public:
  HeaderWalk(std::string_view bytes, std::uint64_t fileSize, int version)
      : bytes_(bytes), fileSize_(fileSize), wide_(version == 5), longOffsets_(version != 1) {}

  std::optional<std::string> run() {
    at_ = 4;
    skip(wide_ ? 8 : 4);  // the number of records
    if (auto fault = list(DimensionTag, "dimensions", 8, [this] { return dimension(); })) return fault;
    if (auto fault = attributes("global attributes")) return fault;
    return list(VariableTag, "variables", 16, [this] { return variable(); });
  }

 private:
  std::uint64_t fourBytes() {
    need(4);
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes_[at_ + i]);
    at_ += 4;
    return value;
  }
  static constexpr std::uint64_t MaxNameBytes = 256;
  std::uint64_t count() { return wide_ ? fourBytes() << 32 | fourBytes() : fourBytes(); }
  void need(std::uint64_t n) {
    if (at_ + n > bytes_.size()) throw HeaderEnded{};
  }
  void skip(std::uint64_t n) {
    need(n);
    at_ += static_cast<std::size_t>(n);
  }
  // The bytes of the file after the walk's position.
  std::uint64_t left() const { return fileSize_ > at_ ? fileSize_ - at_ : 0; }

  // A count of items each taking at least `least` bytes: at most what the
  // rest of the file can hold.
  std::optional<std::string> checked(std::uint64_t n, std::uint64_t least, const char* what) const {
    if (n > left() / least)
      return "its header declares " + std::to_string(n) + " " + what + ", more than the file's " +
             std::to_string(fileSize_) + " bytes can hold";
    return std::nullopt;
  }

  template <class Item>
  std::optional<std::string> list(std::uint32_t tag, const char* what, std::uint64_t least, Item item) {
    const std::uint64_t found = fourBytes();
    const std::uint64_t n = count();
    if (found == 0 && n == 0) return std::nullopt;  // absent
    if (found != tag) return std::string("its header's list of ") + what + " is damaged";
    if (auto fault = checked(n, least, what)) return fault;
    for (std::uint64_t i = 0; i < n; ++i)
      if (auto fault = item()) return fault;
    return std::nullopt;
  }

  std::optional<std::string> name() {
    const std::uint64_t length = count();
    if (auto fault = checked(length, 1, "characters in a name")) return fault;
    // The library copies a name into a buffer of NC_MAX_NAME (256) bytes
    // and a NUL, whatever length the file gives: a longer one would
    // overflow it.
    if (length > MaxNameBytes) {
      return "its header holds a name of " + std::to_string(length) + " bytes, more than the " +
             std::to_string(MaxNameBytes) + " a netCDF name may have";
    }
    skip((length + 3) / 4 * 4);
    return std::nullopt;
  }

  std::optional<std::string> dimension() {
    if (auto fault = name()) return fault;
    (void)count();  // its length
    return std::nullopt;
  }

  std::optional<std::string> attributes(const char* what) {
    return list(AttributeTag, what, 12, [this] { return attribute(); });
  }

  std::optional<std::string> attribute() {
    if (auto fault = name()) return fault;
    const std::uint64_t type = fourBytes();
    const std::uint64_t size = typeSize(type);
    if (size == 0) return "its header names an unknown type " + std::to_string(type);
    const std::uint64_t n = count();
    if (auto fault = checked(n, size, "attribute values")) return fault;
    skip((n * size + 3) / 4 * 4);
    return std::nullopt;
  }

  std::optional<std::string> variable() {
    if (auto fault = name()) return fault;
    const std::uint64_t rank = count();
    if (auto fault = checked(rank, wide_ ? 8 : 4, "dimensions of a variable")) return fault;
    skip(rank * (wide_ ? 8 : 4));
    if (auto fault = attributes("variable attributes")) return fault;
    const std::uint64_t type = fourBytes();
    if (typeSize(type) == 0) return "its header names an unknown type " + std::to_string(type);
    skip(wide_ ? 8 : 4);          // its size
    skip(longOffsets_ ? 8 : 4);  // where its values begin
    return std::nullopt;
  }

  std::uint64_t typeSize(std::uint64_t type) const {
    switch (type) {
      case 1: case 2: return 1;        // byte, char
      case 3: return 2;                // short
      case 4: case 5: return 4;        // int, float
      case 6: return 8;                // double
      case 7: return wide_ ? 1 : 0;    // the wide format's unsigned and 64-bit types
      case 8: return wide_ ? 2 : 0;
      case 9: return wide_ ? 4 : 0;
      case 10: case 11: return wide_ ? 8 : 0;
      default: return 0;
    }
  }

  std::string_view bytes_;
  std::uint64_t fileSize_;
  bool wide_;
  bool longOffsets_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<std::string> classicHeaderFault(std::string_view bytes, std::uint64_t fileSize, bool& needMore) {
  needMore = false;
  if (bytes.size() < 4 || bytes.substr(0, 3) != "CDF") return std::nullopt;
  const int version = static_cast<unsigned char>(bytes[3]);
  if (version != 1 && version != 2 && version != 5) return std::nullopt;  // the library names it
  try {
    return HeaderWalk(bytes, fileSize, version).run();
  } catch (const HeaderEnded&) {
    needMore = true;
    return std::nullopt;
  }
}

std::optional<std::string> classicHeaderFaultOfFile(const std::string& path) {
  constexpr std::size_t Longest = std::size_t{64} << 20;
  std::FILE* file = zqx::platform::openStream(zqx::platform::pathFromUtf8(path), "rb");
  if (file == nullptr) return std::nullopt;
  std::string bytes;
  std::optional<std::string> fault;
  std::uint64_t fileSize = 0;
  if (std::fseek(file, 0, SEEK_END) == 0) {
    const long end = std::ftell(file);
    fileSize = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    std::rewind(file);
    for (std::size_t piece = std::size_t{64} << 10;; piece *= 2) {
      const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(std::min(piece, Longest), fileSize));
      const std::size_t had = bytes.size();
      bytes.resize(want);
      bytes.resize(had + std::fread(bytes.data() + had, 1, want - had, file));
      bool needMore = false;
      fault = classicHeaderFault(bytes, fileSize, needMore);
      if (needMore && (bytes.size() < want || want == fileSize)) {
        // The library would read on past the end, taking counts from bytes that are not there.
        fault = "the file ends inside its header: it is cut short";
        break;
      }
      if (!needMore) break;
      if (want == Longest) {
        fault = "its header is longer than the 64 MiB read for it";
        break;
      }
    }
  }
  std::fclose(file);
  return fault;
}

}  // namespace zqxtool
