// SPDX-License-Identifier: MIT
// The encodings a control file may come in: UTF-8 (with or without its
// byte-order mark), UTF-16 in either byte order behind its byte-order mark,
// and on Windows the system's code page; and the test of valid UTF-8 that
// tells the last from the first.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zqx2csv {

// True when the bytes are UTF-8: shortest forms only, no surrogate halves,
// nothing above U+10FFFF.
[[nodiscard]] bool isValidUtf8(std::string_view bytes) noexcept;

// The length (2 to 4) of the well-formed UTF-8 sequence of more than one byte
// that starts at text[at], or 0 when none starts there (a byte below 0x80,
// an overlong form, a surrogate half, a code point above U+10FFFF, a sequence
// cut short by the end of the text).
[[nodiscard]] std::size_t utf8SequenceLength(std::string_view text, std::size_t at) noexcept;

enum class InputEncoding { Bytes, Utf16LittleEndian, Utf16BigEndian };

// The encoding the first bytes of an input announce, and how many of them
// the byte-order mark takes (a UTF-8 mark is skipped, the text left as it is).
struct ByteOrderMark {
  InputEncoding encoding = InputEncoding::Bytes;
  std::size_t length = 0;
};
// `start` holds the input's first bytes (at most three are looked at).
[[nodiscard]] ByteOrderMark byteOrderMarkOf(std::string_view start) noexcept;

// UTF-16 text turned into UTF-8 as it arrives, in pieces of any length: a
// byte or a surrogate half at the end of a piece waits for the next one. An
// unpaired surrogate becomes U+FFFD, as does an odd byte at the very end.
class Utf16ToUtf8 {
 public:
  explicit Utf16ToUtf8(bool bigEndian) : bigEndian_(bigEndian) {}

  // The most UTF-8 bytes that `count` UTF-16 bytes (with what waits) give.
  [[nodiscard]] static constexpr std::size_t mostOutputFor(std::size_t count) { return (count + 4) / 2 * 3; }

  // Converts `count` bytes into `out` (room for mostOutputFor(count) bytes);
  // returns the bytes written.
  std::size_t convert(const char* bytes, std::size_t count, char* out) noexcept;
  // At the end of input: what still waits, as U+FFFD; returns the bytes written (room for 3).
  std::size_t finish(char* out) noexcept;

 private:
  bool bigEndian_;
  int pendingByte_ = -1;       // the first byte of a code unit, or -1
  unsigned highSurrogate_ = 0;  // a high surrogate waiting for its low half, or 0
};

}  // namespace zqx2csv
