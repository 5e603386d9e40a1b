// SPDX-License-Identifier: MIT
// A small RFC 4180 reader, buffered for files of many gigabytes.
#include "common/csv-reader.h"

#include <cerrno>
#include <cstring>

#include "common/command-errors.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/utf8-names.h"

namespace zqxtool {

namespace {
// Reads CSV records one at a time through a fixed buffer, and quotes fields for writing. The
// constructor opens the source, next() runs a small state machine over the bytes get() delivers,
// and growField() holds each field and record to its size limit. Faults leave through fail(),
// which puts the source's name before the message.
constexpr std::size_t BufferBytes = 1 << 20;
}

CsvReader::CsvReader(const std::filesystem::path& path) : path_(path), buffer_(BufferBytes) {
  if (path == "-") {
    path_ = "standard input";
    file_ = stdin;
    standardInput_ = true;
    return;
  }
  std::error_code ignored;
  // On some systems a directory opens like a file and fails only when read, so it is refused by
  // name first.
  if (std::filesystem::is_directory(path, ignored)) fail("is a directory");
  file_ = zqx::platform::openStream(path, "rb");
  if (file_ == nullptr) fail(zqx::platform::errorText(errno));
}

CsvReader::~CsvReader() {
  // Standard input belongs to the process and stays open.
  if (file_ != nullptr && !standardInput_) std::fclose(file_);
}

void CsvReader::fail(const std::string& what) const {
  throw CommandError(zqx::platform::utf8Name(path_) + ": " + what);
}

int CsvReader::get() {
  if (position_ == filled_) {
    filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    position_ = 0;
    if (filled_ == 0) {
      // A read of 0 bytes is either an error or the end; telling them apart keeps a failed read
      // from passing as a shorter file.
      if (std::ferror(file_)) fail(std::string("read error: ") + std::strerror(errno));
      return EOF;
    }
  }
  // The cast keeps byte 0xFF at 255, distinct from the negative EOF.
  return static_cast<unsigned char>(buffer_[position_++]);
}

bool CsvReader::next(std::vector<std::string>& fields) {
  fields.clear();
  int c = get();
  // recordLine_ is 0 only until the first record starts, so these bytes are ordinary text later
  // on.
  if (recordLine_ == 0 && c == 0xEF) {
    // A UTF-8 byte order mark, as spreadsheet programs write, is not part of the first field.
    if (get() != 0xBB || get() != 0xBF) fail("line 1: a byte order mark that is not UTF-8");
    c = get();
  }
  // Empty lines between records carry nothing.
  while (c == '\n' || c == '\r') {
    if (c == '\n') ++line_;
    c = get();
  }
  if (c == EOF) return false;
  // A quoted field may span lines, so the record's first line is kept apart from line_, which
  // moves on.
  recordLine_ = line_;
  recordBytes_ = 0;
  fields.emplace_back();
  bool quoted = false;
  bool afterQuote = false;  // a quoted field ended; only a comma or the record end may follow
  for (;; c = get()) {
    std::string& field = fields.back();
    if (quoted) {
      if (c == EOF) fail("line " + std::to_string(recordLine_) + ": a quoted field is not closed");
      if (c == '"') {
        // This may be the closing quote or the first of a doubled pair; the next character
        // decides. In "a""b" the second quote closes, the third adds one quote and reopens, and
        // the field becomes a"b.
        quoted = false;
        afterQuote = true;
      } else {
        if (c == '\n') ++line_;
        growField(field, static_cast<char>(c));
      }
      continue;
    }
    if (c == '"') {
      if (afterQuote) {  // a doubled quote inside a quoted field
        growField(field, '"');
        quoted = true;
        afterQuote = false;
        continue;
      }
      if (!field.empty()) fail("line " + std::to_string(line_) + ": a quote inside an unquoted field");
      quoted = true;
      continue;
    }
    if (c == ',') {
      // Each field costs its string as well as its bytes.
      recordBytes_ += sizeof(std::string);
      if (recordBytes_ > MaxRecordBytes) {
        fail("line " + std::to_string(recordLine_) + ": a record of more than " + std::to_string(MaxRecordBytes) + " bytes");
      }
      fields.emplace_back();
      afterQuote = false;
      continue;
    }
    if (c == '\r') {
      const int following = get();
      // CR LF counts as one line end, and a CR as the very last byte also ends the record.
      if (following == '\n' || following == EOF) c = following;
      else fail("line " + std::to_string(line_) + ": a carriage return inside a field");
    }
    if (c == '\n' || c == EOF) {
      if (c == '\n') ++line_;
      // A last record without a line end is still returned; the call after it meets EOF at once
      // and gives false.
      return true;
    }
    if (afterQuote) fail("line " + std::to_string(line_) + ": text after a closing quote");
    growField(field, static_cast<char>(c));
  }
}

void CsvReader::growField(std::string& field, char c) {
  // Checked before the push, so a field may hold exactly MaxFieldBytes; an unclosed quote thus
  // cannot draw the rest of a huge file into memory.
  if (field.size() == MaxFieldBytes) {
    fail("line " + std::to_string(recordLine_) + ": a field longer than " + std::to_string(MaxFieldBytes) + " bytes");
  }
  if (++recordBytes_ > MaxRecordBytes) {
    fail("line " + std::to_string(recordLine_) + ": a record of more than " + std::to_string(MaxRecordBytes) + " bytes");
  }
  field.push_back(c);
}

void appendCsvField(std::string& out, std::string_view field) {
  // Only these characters force quotes. Inner quotes are doubled, so a"b is written as "a""b" and
  // next() reads it back unchanged.
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out.append(field);
    return;
  }
  out.push_back('"');
  for (char c : field) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace zqxtool
