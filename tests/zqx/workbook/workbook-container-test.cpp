// SPDX-License-Identifier: MIT
// The workbook's ZIP container read back by a reader written here from the
// format's records: every entry's data inflates to what was written, with its
// CRC and sizes, in classic archives and in ZIP64 ones (the classic limit
// lowered so that small archives need the ZIP64 records).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "workbook/deflate-chunk.h"
#include "workbook/ordered-pieces.h"
#include "workbook/zip-writer.h"

namespace zqxworkbook {
namespace {

// Puts together a little-endian number of up to eight bytes, starting from its last byte. The
// bytes 50 4B 05 06 give 0x06054b50. The cast to unsigned char keeps a byte of 0x80 or more from
// being extended with its sign.
std::uint64_t le(const std::string& bytes, std::size_t at, int size) {
  // A wrong offset in the archive ends the test with an exception, not with a read outside the
  // string.
  if (at + static_cast<std::size_t>(size) > bytes.size()) throw std::runtime_error("read past the end");
  std::uint64_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// Only what the tests compare is kept; sizes, CRC and offsets are checked while reading.
struct ReadEntry {
  std::string name;
  std::string data;
  bool zip64Local = false;
};

// Inflates one entry and reports how many bytes its data took, which is how the caller finds the
// descriptor behind it. The -15 asks zlib for raw deflate data, as ZIP entries have no zlib header
// or checksum.
std::string inflateRaw(const std::string& bytes, std::size_t at, std::size_t& used) {
  z_stream stream{};
  EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
  // All the rest of the archive is offered as input; inflate stops by itself at the end of the
  // stream.
  stream.avail_in = static_cast<uInt>(bytes.size() - at);
  std::string out;
  char buffer[4096];
  int status = Z_OK;
  // Anything but Z_OK ends the loop, so broken or cut-off data leads to the failed check below and
  // not to endless turns.
  while (status == Z_OK) {
    stream.next_out = reinterpret_cast<Bytef*>(buffer);
    stream.avail_out = sizeof buffer;
    status = inflate(&stream, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - stream.avail_out);
  }
  EXPECT_EQ(status, Z_STREAM_END);
  used = stream.total_in;
  inflateEnd(&stream);
  return out;
}

// Reads an archive as a reader does: from the end records to the central
// directory to each local entry, checking each against the others.
std::vector<ReadEntry> readArchive(const std::string& bytes, bool& zip64End) {
  // The search goes backwards because the end record comes last in the archive.
  std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
  if (end == std::string::npos) throw std::runtime_error("no end record");
  std::uint64_t count = le(bytes, end + 10, 2);
  std::uint64_t directorySize = le(bytes, end + 12, 4);
  std::uint64_t directory = le(bytes, end + 16, 4);
  // A field filled with ones means that the true value is in the ZIP64 end record.
  zip64End = count == 0xFFFF || directorySize == 0xFFFFFFFF || directory == 0xFFFFFFFF;
  if (zip64End) {
    // The ZIP64 locator takes the 20 bytes before the end record. Its offset field starts 8 bytes
    // in, at end - 12, and leads to the ZIP64 record.
    EXPECT_EQ(le(bytes, end - 20, 4), 0x07064b50u);
    const std::size_t record = le(bytes, end - 12, 8);
    EXPECT_EQ(le(bytes, record, 4), 0x06064b50u);
    count = le(bytes, record + 32, 8);
    directorySize = le(bytes, record + 40, 8);
    directory = le(bytes, record + 48, 8);
  }
  // The directory must run right up to the end records. With ZIP64 these begin 56 + 20 bytes
  // earlier, for the record and its locator.
  EXPECT_EQ(directory + directorySize, zip64End ? end - 20 - 56 : end);
  std::vector<ReadEntry> entries;
  std::size_t at = directory;
  for (std::uint64_t i = 0; i < count; ++i) {
    EXPECT_EQ(le(bytes, at, 4), 0x02014b50u);
    const std::uint32_t crc = static_cast<std::uint32_t>(le(bytes, at + 16, 4));
    std::uint64_t compressed = le(bytes, at + 20, 4), plain = le(bytes, at + 24, 4), offset = le(bytes, at + 42, 4);
    const std::size_t nameLength = le(bytes, at + 28, 2), extraLength = le(bytes, at + 30, 2);
    EXPECT_EQ(le(bytes, at + 14, 2), 0x21u);  // 1980-01-01
    EXPECT_EQ(le(bytes, at + 10, 2), 8u);     // deflate
    ReadEntry entry;
    entry.name = bytes.substr(at + 46, nameLength);
    std::size_t extra = at + 46 + nameLength;
    if (extraLength > 0) {
      EXPECT_EQ(le(bytes, extra, 2), 1u);
      std::size_t field = extra + 4;
      // The extra field holds only the values whose 32-bit field is filled with ones, in the fixed
      // order plain, compressed, offset. The position therefore moves on only past a value that
      // was read.
      if (plain == 0xFFFFFFFF) plain = le(bytes, field, 8), field += 8;
      if (compressed == 0xFFFFFFFF) compressed = le(bytes, field, 8), field += 8;
      if (offset == 0xFFFFFFFF) offset = le(bytes, field, 8), field += 8;
      // The length stated must match what was used, for example 24 bytes when all three values are
      // there.
      EXPECT_EQ(field, extra + 4 + le(bytes, extra + 2, 2));
    }
    at = extra + extraLength;
    // The local entry: its header, its data, its descriptor.
    EXPECT_EQ(le(bytes, offset, 4), 0x04034b50u);
    // Bit 3 says that CRC and sizes follow the data in a descriptor.
    EXPECT_EQ(le(bytes, offset + 6, 2) & 8u, 8u);
    EXPECT_EQ(bytes.substr(offset + 30, le(bytes, offset + 26, 2)), entry.name);
    // Twenty bytes are the extra field's four-byte heading and two sizes of eight bytes, room the
    // writer has to set aside before the data.
    entry.zip64Local = le(bytes, offset + 28, 2) == 20;
    // Name and extra lengths are read from the local header, since its extra field can differ from
    // the directory's.
    const std::size_t data = offset + 30 + le(bytes, offset + 26, 2) + le(bytes, offset + 28, 2);
    std::size_t used = 0;
    entry.data = inflateRaw(bytes, data, used);
    EXPECT_EQ(used, compressed) << entry.name;
    EXPECT_EQ(entry.data.size(), plain) << entry.name;
    EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>(entry.data.data()), static_cast<uInt>(entry.data.size())), crc) << entry.name;
    const std::size_t descriptor = data + used;
    EXPECT_EQ(le(bytes, descriptor, 4), 0x08074b50u);
    EXPECT_EQ(le(bytes, descriptor + 4, 4), crc);
    // An entry that announced ZIP64 has eight-byte sizes in its descriptor, whatever its actual
    // size, so the plain size starts at 16 instead of 12.
    const int width = entry.zip64Local ? 8 : 4;
    EXPECT_EQ(le(bytes, descriptor + 8, width), compressed);
    EXPECT_EQ(le(bytes, descriptor + 8 + static_cast<std::size_t>(width), width), plain);
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string fileBytes(std::FILE* file) {
  std::string bytes;
  // Besides going back to the start, a positioning call is required by C between writing to a
  // stream and reading from it.
  std::rewind(file);
  char buffer[4096];
  std::size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
  return bytes;
}

// The same size and seed give the same text, which looks like sheet cells and compresses like
// them. Unsigned arithmetic wraps by definition, so the sequence does not vary; the cut to the
// exact size may fall inside a cell.
std::string sampleText(std::size_t size, unsigned seed) {
  std::string text;
  unsigned state = seed;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    text += "<c s=\"2\"><v>" + std::to_string((state >> 8) % 100000) + ".12345</v></c>";
  }
  text.resize(size);
  return text;
}

struct ArchiveCase {
  const char* what;
  std::uint64_t classicLimit;
  bool announce;          // the entries announce ZIP64 sizes
  bool zip64EndExpected;
};

class ZipArchive : public ::testing::TestWithParam<ArchiveCase> {};

TEST_P(ZipArchive, EveryEntryReadsBackWhole) {
  const ArchiveCase& c = GetParam();
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  const std::vector<std::string> names{"[Content_Types].xml", "xl/worksheets/sheet1.xml", "empty.xml"};
  // The second entry is made of pieces compressed apart, as the threads make them.
  const std::vector<std::string> pieces{sampleText(70000, 1), sampleText(1, 2), "", sampleText(300000, 3)};
  {
    ZipWriter zip(file, "test.xlsx", c.classicLimit);
    // The test does not call endEntry: beginning the next entry, or finishing, closes the one that
    // is open.
    zip.beginEntry(names[0], c.announce);
    zip.addPlain("<Types/>");
    zip.beginEntry(names[1], c.announce);
    for (const std::string& text : pieces) {
      DeflatedPiece piece;
      // Each piece is compressed by itself, yet the reader inflates the entry as a single stream,
      // so the pieces must join without a break.
      deflatePiece(text, piece);
      zip.addPiece(piece);
    }
    // An entry without content still needs a valid deflate stream, which the reader inflates to
    // nothing.
    zip.beginEntry(names[2], c.announce);
    zip.finish();
  }
  bool zip64End = false;
  const std::vector<ReadEntry> entries = readArchive(fileBytes(file), zip64End);
  std::fclose(file);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(zip64End, c.zip64EndExpected);
  EXPECT_EQ(entries[0].data, "<Types/>");
  EXPECT_EQ(entries[1].data, pieces[0] + pieces[1] + pieces[2] + pieces[3]);
  EXPECT_EQ(entries[2].data, "");
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(entries[i].name, names[i]);
    EXPECT_EQ(entries[i].zip64Local, c.announce);
  }
}

// The last argument makes the test names, which may hold only letters, digits and underscores, so
// the descriptions with spaces cannot serve. The lowered limit is looked at first because that
// case announces ZIP64 too.
INSTANTIATE_TEST_SUITE_P(Cases, ZipArchive,
                         ::testing::Values(ArchiveCase{"classic", 0xFFFFFFFFu, false, false},
                                           ArchiveCase{"zip64 sizes announced in a classic archive", 0xFFFFFFFFu, true, false},
                                           // Every size, offset and the directory past the (lowered) limit.
                                           ArchiveCase{"zip64 throughout", 16, true, true}),
                         [](const auto& test) { return std::string(test.param.classicLimit == 16 ? "Zip64Throughout" : test.param.announce ? "Zip64Sizes" : "Classic"); });

TEST(ZipArchive, AnEntryPastTheLimitThatDidNotAnnounceZip64IsRefused) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  ZipWriter zip(file, "test.xlsx", 1000);
  zip.beginEntry("big.xml", false);
  zip.addPlain(sampleText(5000, 4));
  // 5,000 bytes exceed the limit of 1,000. The refusal is expected on closing the entry, so adding
  // the text must still go through.
  EXPECT_THROW(zip.endEntry(), std::runtime_error);
  std::fclose(file);
}

TEST(ZipArchive, AWriteThatFailsIsAnError) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::FILE* readOnly = std::freopen(nullptr, "rb", file);
  if (readOnly == nullptr) GTEST_SKIP() << "cannot reopen a temporary file read-only here";
  ZipWriter zip(readOnly, "test.xlsx");
  // The whole sequence is one statement because a failed write may show at any step. The closing
  // flush brings out an error that buffering has held back.
  EXPECT_THROW(
      {
        zip.beginEntry("a.xml", false);
        zip.addPlain(sampleText(20000, 5));
        zip.finish();
        if (std::fflush(readOnly) != 0) throw std::runtime_error("flush failed");
      },
      std::runtime_error);
  std::fclose(readOnly);
}

// The pieces taken, in order, do not depend on the number of threads, and an
// exception of a piece reaches the caller.
TEST(PiecesInOrder, TheSameBytesOnAnyNumberOfThreads) {
  // The text of a piece depends only on its index, and sizes grow from 1,000 to 8,363 bytes, so
  // the work is uneven between threads. The second callback appends without a lock and relies on
  // pieces being handed over one at a time, in order.
  const auto makeAll = [](int threads) {
    std::string joined;
    makeInOrder(
        200, threads, [](std::int64_t i, DeflatedPiece& piece) { deflatePiece(sampleText(1000 + static_cast<std::size_t>(i) * 37, static_cast<unsigned>(i)), piece); },
        [&](std::int64_t, const DeflatedPiece& piece) { joined += piece.bytes; });
    return joined;
  };
  const std::string one = makeAll(1);
  EXPECT_EQ(makeAll(4), one);
  EXPECT_EQ(makeAll(13), one);
  for (int threads : {1, 5}) {
    EXPECT_THROW(makeInOrder(
                     50, threads,
                     [](std::int64_t i, DeflatedPiece& piece) {
                       // Piece 31 of 50 fails with work before and after it, on the single thread
                       // as well as among five.
                       if (i == 31) throw std::runtime_error("piece 31");
                       deflatePiece("x", piece);
                     },
                     [](std::int64_t, const DeflatedPiece&) {}),
                 std::runtime_error);
  }
}

}  // namespace
}  // namespace zqxworkbook
