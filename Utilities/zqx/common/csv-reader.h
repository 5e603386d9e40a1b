// SPDX-License-Identifier: MIT
// Reads a CSV file record by record: fields split at commas, quoted fields
// with doubled quotes and line breaks inside, LF or CR LF line ends, and the
// line number where each record starts. "-" reads standard input. A field is
// at most MaxFieldBytes and a record at most MaxRecordBytes, so no input,
// however long its lines, makes the reader grow without bound.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zqxtool {

inline constexpr std::size_t MaxFieldBytes = std::size_t{1} << 20;
inline constexpr std::size_t MaxRecordBytes = std::size_t{256} << 20;

class CsvReader {
 public:
  explicit CsvReader(const std::filesystem::path& path);  // throws CommandError
  ~CsvReader();
  CsvReader(const CsvReader&) = delete;
  CsvReader& operator=(const CsvReader&) = delete;

  // The next record, or false at the end of the file. Empty lines are skipped.
  bool next(std::vector<std::string>& fields);
  // Line number (from 1) where the record last returned starts.
  long recordLine() const { return recordLine_; }

 private:
  int get();
  void fail(const std::string& what) const;
  void growField(std::string& field, char c);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  long line_ = 1;
  long recordLine_ = 0;
  std::size_t recordBytes_ = 0;
  bool standardInput_ = false;
};

// The field as a CSV table writes it: quoted when it holds a comma, a quote or a line break.
void appendCsvField(std::string& out, std::string_view field);

}  // namespace zqxtool
