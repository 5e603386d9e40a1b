// SPDX-License-Identifier: MIT
#include "workbook/deflate-chunk.h"

#include <zlib.h>

#include <limits>
#include <stdexcept>

namespace zqxworkbook {

// One deflate stream per piece slot, reset for every piece: no allocation per piece.
class Deflater {
 public:
  Deflater() {
    // Raw deflate (negative window bits): the archive's entries carry no zlib header.
    if (deflateInit2(&stream_, DeflateLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("cannot start the compression (out of memory)");
    }
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void compress(std::string_view plain, std::string& out) {
    if (deflateReset(&stream_) != Z_OK) throw std::runtime_error("cannot reset the compression");
    out.resize(deflateBound(&stream_, static_cast<uLong>(plain.size())) + 16);
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    stream_.avail_in = static_cast<uInt>(plain.size());
    stream_.next_out = reinterpret_cast<Bytef*>(out.data());
    stream_.avail_out = static_cast<uInt>(out.size());
    // A full flush ends the piece on a byte boundary with no final block, and
    // lets the next piece start without this one's history.
    for (;;) {
      const int status = deflate(&stream_, Z_FULL_FLUSH);
      if (status != Z_OK && status != Z_BUF_ERROR) throw std::runtime_error("the compression failed");
      if (stream_.avail_out != 0 && stream_.avail_in == 0) break;
      // The flush did not fit: more room, and deflate goes on where it stopped.
      const std::size_t written = out.size() - stream_.avail_out;
      out.resize(out.size() * 2);
      stream_.next_out = reinterpret_cast<Bytef*>(out.data() + written);
      stream_.avail_out = static_cast<uInt>(out.size() - written);
    }
    out.resize(out.size() - stream_.avail_out);
  }

 private:
  z_stream stream_{};
};

struct DeflateStream {
  Deflater deflater;
};

void DeflateStreamEnd::operator()(DeflateStream* stream) const noexcept { delete stream; }

void deflatePiece(std::string_view plain, DeflatedPiece& piece) {
  // Pieces are at most a few MiB; zlib counts in 32 bits.
  if (plain.size() > std::numeric_limits<uInt>::max() / 2) throw std::runtime_error("a piece too large to compress");
  if (!piece.stream) piece.stream.reset(new DeflateStream);
  piece.stream->deflater.compress(plain, piece.bytes);
  piece.crc = static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(plain.data()), static_cast<uInt>(plain.size())));
  piece.plainSize = plain.size();
}

std::uint32_t joinCrc(std::uint32_t first, std::uint32_t second, std::uint64_t secondSize) {
  // Pieces are small, so the second length fits zlib's offset type on every system.
  return static_cast<std::uint32_t>(crc32_combine(first, second, static_cast<z_off_t>(secondSize)));
}

}  // namespace zqxworkbook
