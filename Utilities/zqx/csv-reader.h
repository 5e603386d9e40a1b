// Reads a CSV file record by record: fields split at commas, quoted fields
// with doubled quotes and line breaks inside, LF or CR LF line ends, and the
// line number where each record starts.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace zqxtool {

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

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  long line_ = 1;
  long recordLine_ = 0;
};

// The field as a CSV table writes it: quoted when it holds a comma, a quote or a line break.
void appendCsvField(std::string& out, std::string_view field);

}  // namespace zqxtool
