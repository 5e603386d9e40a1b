// SPDX-License-Identifier: MIT
// The XML of a worksheet, piece by piece: its start (size, frozen panes,
// column widths), rows of cells, and its end (the autofilter over the table).
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace zqxworkbook {

// The cell formats of the workbook's style sheet, by index.
enum class CellStyle : int {
  General = 0,
  DateTime = 1,      // yyyy-mm-dd hh:mm:ss
  Decimal = 2,       // 0.00000, as the CSV files show their numbers
  QuotedText = 3,    // text a spreadsheet must not evaluate
  Header = 4,        // bold
  QuotedHeader = 5,  // bold, never evaluated
  HeaderNumber = 6,  // bold whole number
  WholeNumber = 7,
};

struct ColumnWidth {
  std::int64_t first = 0;  // columns from 0, both ends included
  std::int64_t last = 0;
  double width = 10;       // in characters
};

struct SheetShape {
  std::int64_t rows = 0;     // the header row included
  std::int64_t columns = 0;
  std::int64_t frozenColumns = 0;  // with the header row frozen when rows > 1
  bool frozenHeader = true;
  bool filter = true;              // an autofilter over the whole table
  bool printOnePageWide = false;   // printed scaled to the width of a page
  std::vector<ColumnWidth> widths;
};

void appendSheetStart(std::string& out, const SheetShape& shape);
void appendSheetEnd(std::string& out, const SheetShape& shape);

// A row's cells, written in column order. The row must be ended before the next.
// Each cell leaves room for the row's end, so the destructor that writes it
// never needs storage, and a row left by an exception (whose text is thrown
// away) is not ended: a refused allocation is thrown by the cell that met it,
// never from the destructor (which would end the process).
class RowWriter {
 public:
  RowWriter(std::string& out, const std::vector<std::string>& columnNames, std::int64_t row);
  ~RowWriter() {
    if (std::uncaught_exceptions() == uncaught_) out_ += RowEnd;
  }
  RowWriter(const RowWriter&) = delete;
  RowWriter& operator=(const RowWriter&) = delete;

  // Text; a text that reads as a formula gets the quoted style.
  void text(std::string_view text, bool header = false);
  // A number in decimal text, written as given.
  void number(std::string_view decimal, CellStyle style);
  void wholeNumber(std::int64_t value, CellStyle style);
  // A date and time as a spreadsheet serial.
  void date(double serial);
  // An error value such as "#N/A".
  void error(std::string_view code);
  void skip() {
    ++column_;
    skipped_ = true;
  }

 private:
  static constexpr std::string_view RowEnd = "</row>";
  void begin(std::string_view type, CellStyle style);
  void keepRoomForEnd() { out_.reserve(out_.size() + RowEnd.size()); }
  std::string& out_;
  const int uncaught_ = std::uncaught_exceptions();
  const std::vector<std::string>& columnNames_;
  std::string rowText_;
  std::int64_t column_ = 0;
  bool skipped_ = false;
};

// The column letters of the first `count` columns.
std::vector<std::string> columnNames(std::int64_t count);

// The range of a table: "A1:D49".
std::string tableRange(std::int64_t rows, std::int64_t columns);

}  // namespace zqxworkbook
